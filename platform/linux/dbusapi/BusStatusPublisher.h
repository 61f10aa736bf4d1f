// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StatusPublisher.h"

#include <QDBusConnection>

class TarnwickBusObject;

// The status as org.tarnwick.Tarnwick1 at /org/tarnwick/Tarnwick on the given connection (the
// bus name is the program's single-instance claim). Each publish that changes something sends
// one PropertiesChanged with the changed properties alone; Refresh from a caller of this user
// gives refreshRequested(), Copy copyRequested() with the address it answers.
class BusStatusPublisher final : public StatusPublisher {
    Q_OBJECT
public:
    explicit BusStatusPublisher(QDBusConnection connection = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~BusStatusPublisher() override;

    void publish(const AddressStatus& status) override;

    // Whether the object is on the bus (false without a bus, or with the path taken).
    bool isRegistered() const { return registered_; }

private:
    QDBusConnection connection_;
    AddressStatus status_;
    TarnwickBusObject* object_;
    bool registered_ = false;
};
