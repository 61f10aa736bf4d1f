// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CopiedAddress.h"

#include <algorithm>

QString copiedAddressName(CopiedAddress which) {
    switch (which) {
        case CopiedAddress::External:
            return QStringLiteral("external");
        case CopiedAddress::Local:
            return QStringLiteral("local");
    }
    return QString();
}

std::optional<CopiedAddress> copiedAddressNamed(const QString& word) {
    for (const CopiedAddress which : {CopiedAddress::External, CopiedAddress::Local}) {
        if (word == copiedAddressName(which)) {
            return which;
        }
    }
    return std::nullopt;
}

QString addressToCopy(const AddressStatus& status, CopiedAddress which) {
    if (which == CopiedAddress::External) {
        return status.external ? status.external->ip : QString();
    }
    const QList<LocalAddressRecord>& local = status.local;
    auto chosen = std::find_if(local.cbegin(), local.cend(),
                               [](const LocalAddressRecord& r) { return r.inUse && r.up; });
    if (chosen == local.cend()) {
        chosen = std::find_if(local.cbegin(), local.cend(),
                              [](const LocalAddressRecord& r) { return r.up; });
    }
    return chosen == local.cend() ? QString() : chosen->address;
}
