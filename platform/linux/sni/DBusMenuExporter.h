// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/sni/DBusMenuTypes.h"

#include <QHash>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <optional>

class QAction;

// Keeps the status QMenu as a com.canonical.dbusmenu tree: stable ids, properties, batched
// change signals, and the host's opening, closing and clicks turned into the menu's own
// aboutToShow/aboutToHide and the action's trigger. Parented to the menu it exports; it learns
// of changes from the menu's action events. The D-Bus face is DBusMenuAdaptor.
class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    static constexpr int kRootId = 0;

    explicit DBusMenuExporter(QMenu* menu);
    ~DBusMenuExporter() override;

    QMenu* menu() const { return menu_; }
    uint revision() const { return revision_; }
    bool hasItem(int id) const;
    // The id of an action in the menu, or nothing.
    std::optional<int> idOf(const QAction* action) const;

    // The subtree under parentId (depth -1: all of it); nothing for an unknown id. Pending
    // changes are announced first, so the revision given back is current.
    std::optional<DBusMenuLayoutItem> layout(int parentId, int depth, const QStringList& names);
    // Properties of one item, limited to the names given (none: all); nothing for an unknown id.
    std::optional<QVariantMap> properties(int id, const QStringList& names) const;

    // The host is about to show the menu (or one of its items' submenus). Gives whether the
    // layout or properties changed meanwhile; nothing for an unknown id.
    std::optional<bool> aboutToShow(int id);
    enum class EventResult { Handled, UnknownId };
    EventResult handleEvent(int id, const QString& eventId);

    bool isOpen() const { return open_; }

    // Announces pending changes now rather than at the end of this event-loop turn.
    void flush();

signals:
    void layoutUpdated(uint revision, int parent);
    void itemsPropertiesUpdated(const DBusMenuItemList& updated,
                                const DBusMenuItemKeysList& removed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Opening { AboutToShow, OpenedEvent };
    // One opening by the host runs the menu's open logic once, whether it says AboutToShow,
    // "opened", or both (in either order); a second one of the same kind is a new opening.
    bool open(Opening by);
    void close();
    void click(int id);

    int assignId(QAction* action);
    QVariantMap itemProperties(const QAction* action) const;
    static QVariantMap filtered(const QVariantMap& properties, const QStringList& names);
    void scheduleFlush();
    void snapshotAll();

    QPointer<QMenu> menu_;
    QHash<const QAction*, int> ids_;
    QHash<int, QAction*> actions_;
    QHash<int, QVariantMap> announced_;  // what the host was last told about each item
    int nextId_ = 1;
    uint revision_ = 1;
    bool layoutDirty_ = false;
    QSet<int> changedIds_;
    QTimer flushTimer_;

    bool open_ = false;
    bool openedByAboutToShow_ = false;
    bool openedByEvent_ = false;
};
