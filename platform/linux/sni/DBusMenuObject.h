// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/sni/DBusMenuExporter.h"
#include "platform/linux/sni/DBusMenuTypes.h"

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QStringList>

// What a DBusMenuExporter serves as com.canonical.dbusmenu on the status item's bus
// connection, through the DBusMenuAdaptor generated from com.canonical.dbusmenu.xml, which it
// makes: the adaptor reads these properties, calls these methods and relays these signals.
// Unknown ids are answered with an error; nothing a caller sends can crash it. Events and openings
// are served for the user running the program alone (answered once the bus has named the caller's
// user; other users get AccessDenied); a caller in this process is answered at once.
class DBusMenuObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static constexpr uint kProtocolVersion = 3;

    explicit DBusMenuObject(DBusMenuExporter* exporter);

    uint version() const { return kProtocolVersion; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayoutItem& layout);
    DBusMenuItemList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const DBusMenuEventList& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const DBusMenuItemList& updatedProps,
                                const DBusMenuItemKeysList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    struct Openings {
        QList<int> updatesNeeded;
        QList<int> idErrors;
        qsizetype distinctIds = 0;
    };
    QList<int> eventGroup(const DBusMenuEventList& events);
    Openings aboutToShowGroup(const QList<int>& ids);
    static QDBusMessage unknownIdReply(const QDBusMessage& call, int id);
    void replyUnknownId(int id);

    QPointer<DBusMenuExporter> exporter_;
};
