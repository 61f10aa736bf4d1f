// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// The machine going to sleep and waking up again, as the system announces it.
class SystemSleep : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemSleep() override = default;

signals:
    // The machine is about to suspend or hibernate.
    void aboutToSleep();
    // It woke up; its links and routes may still be coming back.
    void resumed();
};
