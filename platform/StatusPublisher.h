// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"

#include <QObject>

// Tells scripts and bars what the running program knows, so that they need no lookup of their
// own, and lets them ask for a refresh or a copy.
class StatusPublisher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StatusPublisher() override = default;

    // The status now. Listeners hear of it only where it differs from the last one published.
    virtual void publish(const AddressStatus& status) = 0;

signals:
    // A listener asked for the addresses to be read and looked up again.
    void refreshRequested();
    // A listener of this user asked for address to go to the clipboard (it was chosen from the
    // status last published).
    void copyRequested(const QString& address);
};
