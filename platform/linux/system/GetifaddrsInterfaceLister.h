#pragma once

#include "platform/InterfaceLister.h"

#include <QString>

// getifaddrs and getnameinfo(NI_NUMERICHOST), with the interface's kind read from sysfs.
class GetifaddrsInterfaceLister final : public InterfaceLister {
public:
    // sysfsNetRoot is where the interfaces' sysfs folders lie; tests give a fixture tree.
    explicit GetifaddrsInterfaceLister(QString sysfsNetRoot = QStringLiteral("/sys/class/net"));
    QList<InterfaceAddress> listInterfaceAddresses() override;

    // What sysfs says the named interface is.
    InterfaceKind interfaceKind(const QString& name) const;

private:
    QString sysfsNetRoot_;
};
