// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemSleep.h"

#include <QObject>

// Suspend and resume as logind announces them on the system bus (PrepareForSleep). Without a
// system bus nothing is ever reported; without logind, nothing until it appears. No inhibitor
// lock is taken: nothing here has to finish before the machine sleeps.
class LogindSystemSleep final : public SystemSleep {
    Q_OBJECT
public:
    explicit LogindSystemSleep(QObject* parent = nullptr);

    // False when there is no system bus to listen on.
    bool isListening() const { return listening_; }

private slots:
    void onPrepareForSleep(bool start);

private:
    bool listening_ = false;
};
