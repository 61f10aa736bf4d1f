// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupTimer.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace testsupport {

class FakeLookupTimer;

// Time that moves only when the test says: every FakeLookupTimer made on it wakes, in order, at
// the moment it asked for as advance() passes it.
class FakeLookupClock {
public:
    LookupTimer::Time now{0};
    QList<FakeLookupTimer*> timers;

    inline void advance(LookupTimer::Time by);
};

class FakeLookupTimer final : public LookupTimer {
public:
    explicit FakeLookupTimer(FakeLookupClock& clock) : clock_(clock) { clock_.timers.append(this); }
    ~FakeLookupTimer() override { clock_.timers.removeOne(this); }
    FakeLookupTimer(const FakeLookupTimer&) = delete;
    FakeLookupTimer& operator=(const FakeLookupTimer&) = delete;

    Time now() const override { return clock_.now; }
    void wakeAt(Time at) override { due = at; }
    void stop() override { due.reset(); }

    std::optional<Time> due;

    void fire() {
        due.reset();
        emit timeout();
    }

private:
    FakeLookupClock& clock_;
};

void FakeLookupClock::advance(LookupTimer::Time by) {
    const LookupTimer::Time until = now + by;
    for (;;) {
        FakeLookupTimer* next = nullptr;
        for (FakeLookupTimer* timer : timers) {
            if (timer->due && *timer->due <= until && (!next || *timer->due < *next->due)) {
                next = timer;
            }
        }
        if (!next) {
            break;
        }
        now = std::max(now, *next->due);
        next->fire();
    }
    now = until;
}

}  // namespace testsupport
