// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <optional>

// A running program holds its bundle identifier as a well-known name on the session bus, so
// that a second start (and the launcher) can tell it is there.
enum class BusNameClaim {
    Owned,  // this process holds the name now
    Taken,  // another process holds it
    NoBus,  // no session bus, or it refused: nothing can be told
};

// The claim of that name, asked without waiting: start-up goes on while the bus answers, and
// whatever must not show in a second instance waits for settled().
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name,
                            QDBusConnection connection = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);

    // Sends the request; settled() follows once, from the event loop (also without a bus).
    void claim();
    // Nothing until the bus has answered.
    std::optional<BusNameClaim> result() const { return result_; }
    // Whether this process should go on: the name is its own, or nothing can be told.
    bool mayRun() const { return result_ && *result_ != BusNameClaim::Taken; }

signals:
    void settled(BusNameClaim claim);

private:
    void settle(BusNameClaim claim);

    QString name_;
    QDBusConnection connection_;
    bool claimed_ = false;
    std::optional<BusNameClaim> result_;
};
