// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"
#include "platform/LookupStateName.h"
#include "platform/linux/dbusapi/LocalAddressMarshalling.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

// What a BusStatusPublisher serves as org.tarnwick.Tarnwick1, through the Tarnwick1Adaptor
// generated from org.tarnwick.Tarnwick1.xml, which it makes: the status it holds as properties,
// Refresh and Copy.
class TarnwickBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(QString ExternalAddress READ externalAddress)
    Q_PROPERTY(QString Organisation READ organisation)
    Q_PROPERTY(QString City READ city)
    Q_PROPERTY(QString Country READ country)
    Q_PROPERTY(QString Source READ source)
    Q_PROPERTY(bool Reachable READ reachable)
    Q_PROPERTY(LocalAddressList LocalAddresses READ localAddresses)
    Q_PROPERTY(QString ExternalAddressV6 READ externalAddressV6)
    Q_PROPERTY(bool Expected READ expected)
    Q_PROPERTY(QString LookupState READ lookupState)
    Q_PROPERTY(QStringList DownInterfaces READ downInterfaces)
    Q_PROPERTY(QStringList AddressesInUse READ addressesInUse)
    Q_PROPERTY(QString CountryCode READ countryCode)

public:
    // status is the publisher's and outlives this object.
    explicit TarnwickBusObject(const AddressStatus* status, QObject* parent = nullptr);

    QString externalAddress() const { return external().ip; }
    QString organisation() const { return external().organisation; }
    QString city() const { return external().city; }
    QString country() const { return external().country; }
    QString source() const { return external().source; }
    bool reachable() const { return status_->reachable; }
    LocalAddressList localAddresses() const { return status_->local; }
    QString externalAddressV6() const { return status_->externalV6; }
    bool expected() const { return status_->expected; }
    QString lookupState() const { return lookupStateName(status_->lookupState); }
    QStringList downInterfaces() const;
    QStringList addressesInUse() const;
    QString countryCode() const { return external().countryCode; }

    // Answered once the bus has said who the caller is: the same user gets an empty reply and
    // refreshAllowed(), any other org.freedesktop.DBus.Error.AccessDenied.
    void Refresh();
    // Answered as Refresh is: the same user gets the address copied and copyAllowed() with it;
    // a word other than "external" or "local" InvalidArgs, no such address NothingToCopy
    // (BusNames.h). The return value is not the reply, which comes later.
    QString Copy(const QString& which);

signals:
    // Not on the bus: the interface has no signals.
    void refreshAllowed();
    void copyAllowed(const QString& address);

private:
    ExternalAddressRecord external() const {
        return status_->external.value_or(ExternalAddressRecord{});
    }

    const AddressStatus* status_;
};
