// SPDX-License-Identifier: GPL-3.0-or-later
#include "TarnwickStatus.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>

class AddressPlugin : public QQmlExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

public:
    void registerTypes(const char* uri) override {
        qmlRegisterType<TarnwickStatus>(uri, 1, 0, "Status");
    }
};

#include "AddressPlugin.moc"
