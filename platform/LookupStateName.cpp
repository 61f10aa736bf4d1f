// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LookupStateName.h"

QString lookupStateName(LookupState state) {
    switch (state) {
        case LookupState::LookingUp:
            return QStringLiteral("looking-up");
        case LookupState::Failed:
            return QStringLiteral("failed");
        case LookupState::Off:
            return QStringLiteral("off");
        case LookupState::Idle:
            break;
    }
    return {};
}

LookupState lookupStateFromName(const QString& name) {
    for (const LookupState state :
         {LookupState::LookingUp, LookupState::Failed, LookupState::Off}) {
        if (name == lookupStateName(state)) {
            return state;
        }
    }
    return LookupState::Idle;
}
