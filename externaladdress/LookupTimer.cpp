// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/LookupTimer.h"

#include <algorithm>

LookupTimer::LookupTimer(QObject* parent) : QObject(parent) {
    clock_.start();
    timer_.setSingleShot(true);
    // Precise: the hedge and the limits are a second or two, where a coarse timer's 5 % would
    // be felt.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LookupTimer::timeout);
}

LookupTimer::Time LookupTimer::now() const {
    return Time(clock_.elapsed());
}

void LookupTimer::wakeAt(Time at) {
    timer_.start(std::max(Time::zero(), at - now()));
}

void LookupTimer::stop() {
    timer_.stop();
}
