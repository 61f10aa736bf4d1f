// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

// The time a lookup goes by and its one wake-up: a steady clock and a QTimer in the program;
// tests give one whose time they move themselves.
class LookupTimer : public QObject {
    Q_OBJECT
public:
    // Since an arbitrary moment; never goes back.
    using Time = std::chrono::milliseconds;

    explicit LookupTimer(QObject* parent = nullptr);

    virtual Time now() const;
    // timeout() comes once, at `at` or soon after (at once for a time gone by); a later call
    // replaces the earlier one.
    virtual void wakeAt(Time at);
    virtual void stop();

signals:
    void timeout();

private:
    QElapsedTimer clock_;
    QTimer timer_;
};
