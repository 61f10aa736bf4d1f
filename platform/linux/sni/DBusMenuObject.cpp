// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/DBusMenuObject.h"

#include "platform/linux/dbusapi/SameUser.h"
#include "platform/linux/sni/DBusMenuAdaptor.h"
#include "platform/linux/sni/DBusMenuExporter.h"

#include <QDBusError>
#include <QGuiApplication>
#include <QSet>

namespace {
const QString kUnknownIdError = QStringLiteral("com.canonical.dbusmenu.Error.UnknownId");
}

DBusMenuObject::DBusMenuObject(DBusMenuExporter* exporter)
    : QObject(exporter), exporter_(exporter) {
    new DBusMenuAdaptor(this);
    connect(exporter, &DBusMenuExporter::layoutUpdated, this, &DBusMenuObject::LayoutUpdated);
    connect(exporter, &DBusMenuExporter::itemsPropertiesUpdated, this,
            &DBusMenuObject::ItemsPropertiesUpdated);
}

QString DBusMenuObject::textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

QDBusMessage DBusMenuObject::unknownIdReply(const QDBusMessage& call, int id) {
    return call.createErrorReply(kUnknownIdError,
                                 QStringLiteral("No menu item with id %1").arg(id));
}

void DBusMenuObject::replyUnknownId(int id) {
    if (calledFromDBus()) {
        sendErrorReply(kUnknownIdError, QStringLiteral("No menu item with id %1").arg(id));
    }
}

uint DBusMenuObject::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                               DBusMenuLayoutItem& layout) {
    DBusMenuExporter* exporter = exporter_;
    const std::optional<DBusMenuLayoutItem> node =
        exporter ? exporter->layout(parentId, recursionDepth, propertyNames) : std::nullopt;
    if (!exporter || !node) {
        replyUnknownId(parentId);
        return 0;
    }
    layout = *node;
    return exporter->revision();
}

DBusMenuItemList DBusMenuObject::GetGroupProperties(const QList<int>& ids,
                                                    const QStringList& propertyNames) {
    DBusMenuItemList items;
    if (!exporter_) {
        return items;
    }
    exporter_->flush();
    // Ids that are gone (a section rebuilt meanwhile) are left out, as the protocol asks.
    for (const int id : ids) {
        if (const std::optional<QVariantMap> properties =
                exporter_->properties(id, propertyNames)) {
            items.append({id, *properties});
        }
    }
    return items;
}

QDBusVariant DBusMenuObject::GetProperty(int id, const QString& name) {
    const std::optional<QVariantMap> properties =
        exporter_ ? exporter_->properties(id, {name}) : std::nullopt;
    if (!properties) {
        replyUnknownId(id);
        return {};
    }
    if (!properties->contains(name)) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs,
                           QStringLiteral("Menu item %1 has no property %2").arg(id).arg(name));
        }
        return {};
    }
    return QDBusVariant(properties->value(name));
}

// The calls that act on the menu (a click, an opening) are the same user's only, as Refresh of
// org.tarnwick.Tarnwick1 is; reading it is open to every caller the bus lets in.
void DBusMenuObject::Event(int id, const QString& eventId, const QDBusVariant& /*data*/,
                           uint /*timestamp*/) {
    serveSameUserOnly(*this, this, [this, id, eventId](const QDBusMessage& call) {
        if (!exporter_ ||
            exporter_->handleEvent(id, eventId) == DBusMenuExporter::EventResult::UnknownId) {
            return unknownIdReply(call, id);
        }
        return call.createReply();
    });
}

QList<int> DBusMenuObject::eventGroup(const DBusMenuEventList& events) {
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (!exporter_ || exporter_->handleEvent(event.id, event.eventId) ==
                              DBusMenuExporter::EventResult::UnknownId) {
            idErrors.append(event.id);
        }
    }
    return idErrors;
}

QList<int> DBusMenuObject::EventGroup(const DBusMenuEventList& events) {
    // Over the bus the answer waits for the bus to name the caller's user; a caller in this
    // process (the fuzzer) is answered at once.
    if (!calledFromDBus()) {
        return eventGroup(events);
    }
    serveSameUserOnly(*this, this, [this, events](const QDBusMessage& call) {
        const QList<int> idErrors = eventGroup(events);
        if (!events.isEmpty() && idErrors.size() == events.size()) {
            return call.createErrorReply(kUnknownIdError,
                                         QStringLiteral("None of the menu items was found"));
        }
        return call.createReply(QVariant::fromValue(idErrors));
    });
    return {};
}

bool DBusMenuObject::AboutToShow(int id) {
    if (!calledFromDBus()) {
        return exporter_ && exporter_->aboutToShow(id).value_or(false);
    }
    serveSameUserOnly(*this, this, [this, id](const QDBusMessage& call) {
        const std::optional<bool> needUpdate =
            exporter_ ? exporter_->aboutToShow(id) : std::nullopt;
        return needUpdate ? call.createReply(*needUpdate) : unknownIdReply(call, id);
    });
    return false;
}

DBusMenuObject::Openings DBusMenuObject::aboutToShowGroup(const QList<int>& ids) {
    Openings openings;
    // Each item once per group: every repeat of the root would otherwise close and reopen the
    // menu, and a caller repeating it thousands of times stalls the program for seconds.
    QSet<int> seen;
    for (const int id : ids) {
        if (seen.contains(id)) {
            continue;
        }
        seen.insert(id);
        const std::optional<bool> needUpdate =
            exporter_ ? exporter_->aboutToShow(id) : std::nullopt;
        if (!needUpdate) {
            openings.idErrors.append(id);
        } else if (*needUpdate) {
            openings.updatesNeeded.append(id);
        }
    }
    openings.distinctIds = seen.size();
    return openings;
}

QList<int> DBusMenuObject::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    if (!calledFromDBus()) {
        Openings openings = aboutToShowGroup(ids);
        idErrors = std::move(openings.idErrors);
        return openings.updatesNeeded;
    }
    serveSameUserOnly(*this, this, [this, ids](const QDBusMessage& call) {
        const Openings openings = aboutToShowGroup(ids);
        if (!ids.isEmpty() && openings.idErrors.size() == openings.distinctIds) {
            return call.createErrorReply(kUnknownIdError,
                                         QStringLiteral("None of the menu items was found"));
        }
        return call.createReply(
            {QVariant::fromValue(openings.updatesNeeded), QVariant::fromValue(openings.idErrors)});
    });
    return {};
}
