// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/LocalAddressMarshalling.h"

#include <QDBusMetaType>

#include <mutex>

QDBusArgument& operator<<(QDBusArgument& argument, const LocalAddressRecord& record) {
    argument.beginStructure();
    argument << record.interface << record.address << record.kind;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, LocalAddressRecord& record) {
    argument.beginStructure();
    argument >> record.interface >> record.address >> record.kind;
    argument.endStructure();
    return argument;
}

void registerLocalAddressTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<LocalAddressRecord>();
        qDBusRegisterMetaType<LocalAddressList>();
        // Properties and generated clients name the list by this alias.
        qRegisterMetaType<LocalAddressList>("LocalAddressList");
    });
}
