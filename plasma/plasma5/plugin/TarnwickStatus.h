// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QDBusServiceWatcher;

// The running Tarnwick's status as its D-Bus object publishes it, for the widget's QML: read
// once when the name gains an owner, then kept by PropertiesChanged alone.
class TarnwickStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // What the panel shows: "address", "not-connected", "looking-up", "failed", "off", or
    // "not-running".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString externalAddress READ externalAddress NOTIFY changed)
    Q_PROPERTY(QString externalAddressV6 READ externalAddressV6 NOTIFY changed)
    Q_PROPERTY(QString organisation READ organisation NOTIFY changed)
    Q_PROPERTY(QString city READ city NOTIFY changed)
    Q_PROPERTY(QString country READ country NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(bool expected READ expected NOTIFY changed)
    // In menu order, each {interface, address, kind, up, inUse}.
    Q_PROPERTY(QVariantList localAddresses READ localAddresses NOTIFY changed)

public:
    explicit TarnwickStatus(QObject* parent = nullptr);
    // For tests: a bus other than the session bus.
    TarnwickStatus(const QDBusConnection& bus, QObject* parent);

    bool running() const { return running_; }
    QString state() const;
    QString externalAddress() const { return text(QStringLiteral("ExternalAddress")); }
    QString externalAddressV6() const { return text(QStringLiteral("ExternalAddressV6")); }
    QString organisation() const { return text(QStringLiteral("Organisation")); }
    QString city() const { return text(QStringLiteral("City")); }
    QString country() const { return text(QStringLiteral("Country")); }
    QString source() const { return text(QStringLiteral("Source")); }
    bool expected() const;
    QVariantList localAddresses() const;

    // Has the running program copy its external address (it owns the clipboard then); the
    // answer comes as copied() or copyFailed().
    Q_INVOKABLE void copyExternal();
    // Starts the program as its desktop entry does.
    Q_INVOKABLE bool start();

signals:
    void changed();
    void copied(const QString& address);
    void copyFailed(const QString& message);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& values,
                             const QStringList& invalidated);

private:
    void readAll();
    void setRunning(bool running);
    QString text(const QString& name) const;

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool running_ = false;
    QVariantMap values_;
    QVariantList localAddresses_;
    int reads_ = 0;  // the latest GetAll's number; older answers are dropped
};
