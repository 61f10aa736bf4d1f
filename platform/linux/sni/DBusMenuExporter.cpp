// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/DBusMenuExporter.h"

#include "platform/linux/sni/DBusMenuLabel.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QBuffer>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace {

const QString kType = QStringLiteral("type");
const QString kLabel = QStringLiteral("label");
const QString kEnabled = QStringLiteral("enabled");
const QString kVisible = QStringLiteral("visible");
const QString kIconData = QStringLiteral("icon-data");
const QString kToggleType = QStringLiteral("toggle-type");
const QString kToggleState = QStringLiteral("toggle-state");
const QString kChildrenDisplay = QStringLiteral("children-display");

// Values a host assumes for a property that is left out.
std::optional<QVariant> defaultValue(const QString& name) {
    if (name == kEnabled || name == kVisible) {
        return QVariant(true);
    }
    if (name == kType) {
        return QVariant(QStringLiteral("standard"));
    }
    if (name == kLabel || name == kToggleType) {
        return QVariant(QString());
    }
    if (name == kToggleState) {
        return QVariant(-1);
    }
    return std::nullopt;
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(QMenu* menu) : QObject(menu), menu_(menu) {
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(0);
    connect(&flushTimer_, &QTimer::timeout, this, &DBusMenuExporter::flush);
    for (QAction* action : menu->actions()) {
        assignId(action);
    }
    snapshotAll();
    menu->installEventFilter(this);
}

DBusMenuExporter::~DBusMenuExporter() = default;

bool DBusMenuExporter::hasItem(int id) const {
    return id == kRootId || actions_.contains(id);
}

std::optional<int> DBusMenuExporter::idOf(const QAction* action) const {
    const auto it = ids_.constFind(action);
    if (it == ids_.cend()) {
        return std::nullopt;
    }
    return *it;
}

int DBusMenuExporter::assignId(QAction* action) {
    const auto it = ids_.constFind(action);
    if (it != ids_.cend()) {
        return *it;
    }
    const int id = nextId_++;
    ids_.insert(action, id);
    actions_.insert(id, action);
    return id;
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_) {
        switch (event->type()) {
            case QEvent::ActionAdded:
                assignId(static_cast<QActionEvent*>(event)->action());
                layoutDirty_ = true;
                scheduleFlush();
                break;
            case QEvent::ActionRemoved: {
                // The action may be on its way out: only its address is used here.
                const QAction* action = static_cast<QActionEvent*>(event)->action();
                const auto it = ids_.constFind(action);
                if (it != ids_.cend()) {
                    actions_.remove(*it);
                    announced_.remove(*it);
                    changedIds_.remove(*it);
                    ids_.erase(it);
                }
                layoutDirty_ = true;
                scheduleFlush();
                break;
            }
            case QEvent::ActionChanged: {
                const std::optional<int> id = idOf(static_cast<QActionEvent*>(event)->action());
                if (id) {
                    changedIds_.insert(*id);
                    scheduleFlush();
                }
                break;
            }
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::scheduleFlush() {
    if (!flushTimer_.isActive()) {
        flushTimer_.start();
    }
}

QVariantMap DBusMenuExporter::itemProperties(const QAction* action) const {
    // Only what differs from the defaults is sent.
    QVariantMap properties;
    if (action->isSeparator()) {
        properties.insert(kType, QStringLiteral("separator"));
    } else {
        properties.insert(kLabel, dbusMenuLabel(action->text()));
        if (!action->isEnabled()) {
            properties.insert(kEnabled, false);
        }
        if (action->isCheckable()) {
            properties.insert(kToggleType,
                              action->actionGroup() && action->actionGroup()->isExclusive()
                                  ? QStringLiteral("radio")
                                  : QStringLiteral("checkmark"));
            properties.insert(kToggleState, action->isChecked() ? 1 : 0);
        }
        if (!action->icon().isNull() && action->isIconVisibleInMenu()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            action->icon().pixmap(16, 16).save(&buffer, "PNG");
            properties.insert(kIconData, png);
        }
    }
    if (!action->isVisible()) {
        properties.insert(kVisible, false);
    }
    return properties;
}

QVariantMap DBusMenuExporter::filtered(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) {
        return properties;
    }
    QVariantMap result;
    for (const QString& name : names) {
        const auto it = properties.constFind(name);
        if (it != properties.cend()) {
            result.insert(name, *it);
        }
    }
    return result;
}

void DBusMenuExporter::snapshotAll() {
    announced_.clear();
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        announced_.insert(it.key(), itemProperties(it.value()));
    }
}

void DBusMenuExporter::flush() {
    flushTimer_.stop();
    if (layoutDirty_) {
        layoutDirty_ = false;
        changedIds_.clear();
        snapshotAll();
        ++revision_;
        emit layoutUpdated(revision_, kRootId);
        return;
    }
    if (changedIds_.isEmpty()) {
        return;
    }
    DBusMenuItemList updated;
    DBusMenuItemKeysList removed;
    for (const int id : std::as_const(changedIds_)) {
        const QAction* action = actions_.value(id);
        if (!action) {
            continue;
        }
        const QVariantMap now = itemProperties(action);
        const QVariantMap before = announced_.value(id);
        DBusMenuItem update{id, {}};
        DBusMenuItemKeys gone{id, {}};
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (before.value(it.key()) != it.value()) {
                update.properties.insert(it.key(), it.value());
            }
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (now.contains(it.key())) {
                continue;
            }
            // Back to its default: said outright, since not every host resets removed ones.
            if (const std::optional<QVariant> value = defaultValue(it.key())) {
                update.properties.insert(it.key(), *value);
            } else {
                gone.properties.append(it.key());
            }
        }
        announced_.insert(id, now);
        if (!update.properties.isEmpty()) {
            updated.append(update);
        }
        if (!gone.properties.isEmpty()) {
            removed.append(gone);
        }
    }
    changedIds_.clear();
    if (!updated.isEmpty() || !removed.isEmpty()) {
        emit itemsPropertiesUpdated(updated, removed);
    }
}

std::optional<DBusMenuLayoutItem> DBusMenuExporter::layout(int parentId, int depth,
                                                           const QStringList& names) {
    flush();
    if (!hasItem(parentId)) {
        return std::nullopt;
    }
    DBusMenuLayoutItem node;
    node.id = parentId;
    if (parentId != kRootId) {
        node.properties = filtered(itemProperties(actions_.value(parentId)), names);
        return node;
    }
    node.properties = filtered({{kChildrenDisplay, QStringLiteral("submenu")}}, names);
    if (depth == 0 || !menu_) {
        return node;
    }
    for (QAction* action : menu_->actions()) {
        const std::optional<int> id = idOf(action);
        if (!id) {
            continue;
        }
        node.children.append({*id, filtered(itemProperties(action), names), {}});
    }
    return node;
}

std::optional<QVariantMap> DBusMenuExporter::properties(int id, const QStringList& names) const {
    if (id == kRootId) {
        return filtered({{kChildrenDisplay, QStringLiteral("submenu")}}, names);
    }
    const QAction* action = actions_.value(id);
    if (!action) {
        return std::nullopt;
    }
    return filtered(itemProperties(action), names);
}

std::optional<bool> DBusMenuExporter::aboutToShow(int id) {
    if (!hasItem(id)) {
        return std::nullopt;
    }
    if (id != kRootId) {
        return false;
    }
    return open(Opening::AboutToShow);
}

DBusMenuExporter::EventResult DBusMenuExporter::handleEvent(int id, const QString& eventId) {
    if (!hasItem(id)) {
        return EventResult::UnknownId;
    }
    if (id == kRootId) {
        if (eventId == QLatin1String("opened")) {
            open(Opening::OpenedEvent);
        } else if (eventId == QLatin1String("closed")) {
            close();
        }
    } else if (eventId == QLatin1String("clicked")) {
        click(id);
    }
    return EventResult::Handled;
}

bool DBusMenuExporter::open(Opening by) {
    bool& seen = by == Opening::AboutToShow ? openedByAboutToShow_ : openedByEvent_;
    if (open_ && !seen) {
        // The other half of the same opening.
        seen = true;
        return false;
    }
    if (open_) {
        // The host opened again without saying it had closed.
        close();
    }
    open_ = true;
    openedByAboutToShow_ = by == Opening::AboutToShow;
    openedByEvent_ = by == Opening::OpenedEvent;
    if (!menu_) {
        return false;
    }
    // What opening changes (detail lines shown) goes out before the host's reply.
    flush();
    emit menu_->aboutToShow();
    const bool changed = layoutDirty_ || !changedIds_.isEmpty();
    flush();
    return changed;
}

void DBusMenuExporter::close() {
    if (!open_) {
        return;
    }
    open_ = false;
    openedByAboutToShow_ = false;
    openedByEvent_ = false;
    if (menu_) {
        emit menu_->aboutToHide();
    }
}

void DBusMenuExporter::click(int id) {
    QAction* action = actions_.value(id);
    if (!action || action->isSeparator() || !action->isEnabled()) {
        return;
    }
    // After the host's call has been answered, and only if the item still exists then.
    QTimer::singleShot(0, action, [action] { action->trigger(); });
}
