// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a status-area host calls, in whatever order, while the program changes its menu:
// the menu's D-Bus face answers from a consistent tree, the host that follows its signals sees
// what the menu holds, opening and closing stay balanced, and a click triggers only the
// enabled item clicked. The status item's own calls do nothing harmful without a window.
//
// Input: a script of steps, each an opcode byte and its arguments (see runStep). The menu is
// a real QMenu on the offscreen platform, shaped like the status menu; the status item has no
// session bus, and the D-Bus faces are called directly, as the bus would call them.
#include "fuzz/FuzzInput.h"
#include "platform/linux/sni/DBusMenuAdaptor.h"
#include "platform/linux/sni/DBusMenuExporter.h"
#include "platform/linux/sni/DBusMenuLabel.h"
#include "platform/linux/sni/SniStatusItem.h"
#include "platform/linux/sni/StatusNotifierItemAdaptor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include <memory>

namespace {

const QString kChildrenDisplay = QStringLiteral("children-display");
const QString kPropertyNames[] = {
    QStringLiteral("type"),         QStringLiteral("label"),
    QStringLiteral("enabled"),      QStringLiteral("visible"),
    QStringLiteral("icon-data"),    QStringLiteral("toggle-type"),
    QStringLiteral("toggle-state"), kChildrenDisplay,
};
const QString kEventIds[] = {QStringLiteral("clicked"), QStringLiteral("opened"),
                             QStringLiteral("closed"), QStringLiteral("hovered")};

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

// The text a host shows for a label (a doubled '_' is a literal one, a single one marks the
// mnemonic), and the number of marks.
std::pair<QString, int> shownLabel(const QString& label) {
    QString shown;
    int marks = 0;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label.at(i) != u'_') {
            shown += label.at(i);
        } else if (i + 1 < label.size() && label.at(i + 1) == u'_') {
            shown += u'_';
            ++i;
        } else {
            ++marks;
        }
    }
    return {shown, marks};
}

// The text Qt shows for an action's text: "&&" is a literal '&', a single '&' marks a mnemonic.
QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&') {
            shown += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == u'&') {
            shown += u'&';
            ++i;
        }
    }
    return shown;
}

// What a host assumes for a property left out: such values tell it nothing.
QVariantMap withoutDefaults(QVariantMap properties) {
    const auto isDefault = [](const QString& name, const QVariant& value) {
        if (name == QLatin1String("enabled") || name == QLatin1String("visible")) {
            return value == QVariant(true);
        }
        if (name == QLatin1String("type")) {
            return value == QVariant(QStringLiteral("standard"));
        }
        // A line that stops being a radio or check item is told so with these.
        if (name == QLatin1String("toggle-type")) {
            return value == QVariant(QString());
        }
        if (name == QLatin1String("toggle-state")) {
            return value == QVariant(-1);
        }
        return name == QLatin1String("label") && value == QVariant(QString());
    };
    for (auto it = properties.begin(); it != properties.end();) {
        it = isDefault(it.key(), it.value()) ? properties.erase(it) : std::next(it);
    }
    return properties;
}

class Session {
public:
    Session() : menu_(std::make_unique<QMenu>()) {
        // Shaped like the status menu: a heading, address lines (one with details that show
        // while the menu is open), a separator, the external section, options and the tail.
        radio_ = new QActionGroup(menu_.get());
        radio_->setExclusive(true);
        addAction(QStringLiteral("Local IP Addresses"), 0x01, -1);
        address_ = addAction(QStringLiteral("192.0.2.10 (br_lan)"), 0, -1);
        detail_ = addAction(QStringLiteral("Interface Name: br_lan"), 0x03, -1);
        addAction(QString(), 0x40, -1);
        addAction(QStringLiteral("Organisation: AT&&T <Labs>"), 0x01, -1);
        addAction(QStringLiteral("Show &Details"), 0x0c, -1);
        addAction(QStringLiteral("IPv4"), 0x2c, -1);
        addAction(QStringLiteral("IPv6"), 0x24, -1);
        addAction(QStringLiteral("Copy"), 0, -1);
        rebuild_ = addAction(QStringLiteral("&Refresh"), 0, -1);
        addAction(QStringLiteral("&Quit Tarnwick"), 0, -1);

        QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] {
            ++shows_;
            if (detail_) {
                detail_->setVisible(true);
            }
            if (address_) {
                address_->setText(address_->text() + QStringLiteral(" ·"));
            }
        });
        QObject::connect(menu_.get(), &QMenu::aboutToHide, menu_.get(), [this] {
            ++hides_;
            if (detail_) {
                detail_->setVisible(false);
            }
        });

        item_ = std::make_unique<SniStatusItem>(QStringLiteral("org.tarnwick.Tarnwick"));
        itemAdaptor_ = item_->findChild<StatusNotifierItemAdaptor*>();
        FUZZ_CHECK(itemAdaptor_ != nullptr);
        FUZZ_CHECK(!item_->isConnected());
        export_();
    }

    ~Session() {
        item_.reset();
        menu_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void runStep(FuzzInput& in);
    void checkInvariants();

private:
    // flags: 0x01 disabled, 0x02 hidden, 0x04 checkable, 0x08 checked, 0x10 icon, 0x20 radio,
    // 0x40 separator. position: before the action at that index, or at the end.
    QAction* addAction(const QString& text, std::uint8_t flags, int position) {
        auto* action = new QAction(text, menu_.get());
        action->setEnabled((flags & 0x01) == 0);
        action->setVisible((flags & 0x02) == 0);
        action->setCheckable((flags & 0x24) != 0);
        action->setChecked((flags & 0x08) != 0);
        action->setSeparator((flags & 0x40) != 0);
        if ((flags & 0x20) != 0) {
            action->setActionGroup(radio_);
        }
        if ((flags & 0x10) != 0) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::darkCyan);
            action->setIcon(QIcon(pixmap));
        }
        watch(action);
        insert(action, position);
        return action;
    }

    void insert(QAction* action, int position) {
        const QList<QAction*> actions = menu_->actions();
        QAction* before =
            position >= 0 && position < actions.size() ? actions.at(position) : nullptr;
        menu_->insertAction(before, action);
    }

    void watch(QAction* action) {
        QObject::connect(action, &QAction::triggered, menu_.get(), [this, action] {
            // Only a click the exporter accepted triggers, once per click.
            FUZZ_CHECK(pendingClicks_.value(action) > 0);
            --pendingClicks_[action];
            if (action == rebuild_) {
                rebuildAddresses();
            }
        });
        QObject::connect(action, &QObject::destroyed, menu_.get(),
                         [this, action] { pendingClicks_.remove(action); });
    }

    // As the program refreshes its address lines: the old ones deleted, new ones put in.
    void rebuildAddresses() {
        delete address_;
        delete detail_;
        address_ = addAction(QStringLiteral("198.51.100.7 (wlan0)"), 0, 1);
        detail_ = addAction(QStringLiteral("Interface Name: wlan0"), 0x03, 2);
    }

    // A new exporter and D-Bus face for the menu; the host starts over.
    void export_() {
        item_->setMenu(menu_.get());
        exporter_ = item_->exporter();
        FUZZ_CHECK(exporter_ != nullptr);
        adaptor_ = exporter_->findChild<DBusMenuAdaptor*>();
        FUZZ_CHECK(adaptor_ != nullptr);
        QObject::connect(adaptor_, &DBusMenuAdaptor::LayoutUpdated, adaptor_,
                         [this](uint revision, int parent) {
                             FUZZ_CHECK(parent == DBusMenuExporter::kRootId);
                             FUZZ_CHECK(revision == exporter_->revision());
                             layoutPending_ = true;
                         });
        QObject::connect(
            adaptor_, &DBusMenuAdaptor::ItemsPropertiesUpdated, adaptor_,
            [this](const DBusMenuItemList& updated, const DBusMenuItemKeysList& removed) {
                applyUpdates(updated, removed);
            });
        layoutPending_ = true;
        revision_ = 0;
        shows_ = hides_ = 0;
    }

    // What a host does with ItemsPropertiesUpdated.
    void applyUpdates(const DBusMenuItemList& updated, const DBusMenuItemKeysList& removed) {
        FUZZ_CHECK(!updated.isEmpty() || !removed.isEmpty());
        for (const DBusMenuItem& item : updated) {
            // Only items the host has been told of, unless a new layout is on its way.
            FUZZ_CHECK(layoutPending_ || model_.contains(item.id));
            FUZZ_CHECK(!item.properties.isEmpty());
            for (auto it = item.properties.cbegin(); it != item.properties.cend(); ++it) {
                model_[item.id].insert(it.key(), it.value());
            }
        }
        for (const DBusMenuItemKeys& keys : removed) {
            FUZZ_CHECK(layoutPending_ || model_.contains(keys.id));
            for (const QString& key : keys.properties) {
                model_[keys.id].remove(key);
            }
        }
    }

    int pickId(FuzzInput& in) {
        const std::uint8_t choice = in.u8();
        if (choice == 0xff) {
            return in.i32();
        }
        if (choice >= 0x80) {
            return choice - 0x80;  // often stale or never given
        }
        QList<int> ids{DBusMenuExporter::kRootId};
        for (QAction* action : menu_->actions()) {
            ids.append(exporter_->idOf(action).value_or(-1));
        }
        return ids.at(choice % ids.size());
    }

    QList<int> pickIds(FuzzInput& in) {
        QList<int> ids;
        for (int count = in.u8() % 6; count > 0; --count) {
            ids.append(pickId(in));
        }
        return ids;
    }

    QString pickName(FuzzInput& in) {
        const std::uint8_t choice = in.u8() % 10;
        return choice < 8 ? kPropertyNames[choice] : choice == 8 ? QString() : in.text();
    }

    QStringList pickNames(FuzzInput& in) {
        QStringList names;
        for (int count = in.u8() % 4; count > 0; --count) {
            names.append(pickName(in));
        }
        return names;
    }

    QString pickEventId(FuzzInput& in) {
        const std::uint8_t choice = in.u8() % 6;
        return choice < 4 ? kEventIds[choice] : choice == 4 ? QString() : in.text();
    }

    QDBusVariant pickData(FuzzInput& in) {
        switch (in.u8() % 4) {
            case 0:
                return QDBusVariant(in.i32());
            case 1:
                return QDBusVariant(in.text());
            case 2:
                return QDBusVariant(in.bytes(in.u8()));
            default:
                return QDBusVariant(QVariantMap{{in.text(), in.i32()}});
        }
    }

    QAction* pickAction(FuzzInput& in) {
        const QList<QAction*> actions = menu_->actions();
        const std::uint8_t choice = in.u8();
        return actions.isEmpty() ? nullptr : actions.at(choice % actions.size());
    }

    // A click the exporter will carry out later: counted, so that a trigger can be checked.
    void noteClick(int id, const QString& eventId) {
        if (eventId != QLatin1String("clicked") || id == DBusMenuExporter::kRootId) {
            return;
        }
        for (QAction* action : menu_->actions()) {
            if (exporter_->idOf(action) == id && !action->isSeparator() && action->isEnabled()) {
                ++pendingClicks_[action];
            }
        }
    }

    void checkOpenEvent(int id, const QString& eventId) {
        if (id != DBusMenuExporter::kRootId) {
            return;
        }
        if (eventId == QLatin1String("opened")) {
            FUZZ_CHECK(exporter_->isOpen());
        } else if (eventId == QLatin1String("closed")) {
            FUZZ_CHECK(!exporter_->isOpen());
        }
    }

    void changeAction(FuzzInput& in);

    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<SniStatusItem> item_;
    QActionGroup* radio_ = nullptr;
    QPointer<QAction> address_;
    QPointer<QAction> detail_;
    QPointer<QAction> rebuild_;
    QList<QPointer<QAction>> detached_;
    StatusNotifierItemAdaptor* itemAdaptor_ = nullptr;
    DBusMenuExporter* exporter_ = nullptr;
    DBusMenuAdaptor* adaptor_ = nullptr;

    // The host's view: the items' properties as its signals told it.
    QHash<int, QVariantMap> model_;
    bool layoutPending_ = true;
    uint revision_ = 0;
    int shows_ = 0;
    int hides_ = 0;
    QHash<const QAction*, int> pendingClicks_;
};

void Session::changeAction(FuzzInput& in) {
    QAction* action = pickAction(in);
    const std::uint8_t what = in.u8();
    if (!action) {
        return;
    }
    switch (what % 7) {
        case 0:
            action->setText(in.text());
            break;
        case 1:
            action->setEnabled(in.flag());
            break;
        case 2:
            action->setVisible(in.flag());
            break;
        case 3:
            action->setCheckable(in.flag());
            break;
        case 4:
            action->setChecked(in.flag());
            break;
        case 5:
            action->setSeparator(in.flag());
            break;
        default:
            action->setIcon(QIcon());
            break;
    }
}

void Session::runStep(FuzzInput& in) {
    switch (in.u8() % 17) {
        case 0: {  // GetLayout(parentId, recursionDepth, propertyNames)
            const int parent = pickId(in);
            const int depth = static_cast<std::int8_t>(in.u8());
            const QStringList names = pickNames(in);
            DBusMenuLayoutItem layout{-7, {}, {}};
            const uint revision = adaptor_->GetLayout(parent, depth, names, layout);
            if (!exporter_->hasItem(parent)) {
                FUZZ_CHECK(revision == 0 && layout.id == -7);
                break;
            }
            FUZZ_CHECK(revision == exporter_->revision() && layout.id == parent);
            const bool withChildren = parent == DBusMenuExporter::kRootId && depth != 0;
            FUZZ_CHECK(withChildren || layout.children.isEmpty());
            if (withChildren) {
                FUZZ_CHECK(layout.children.size() == menu_->actions().size());
            }
            QList<DBusMenuLayoutItem> nodes = layout.children;
            nodes.append(layout);
            for (const DBusMenuLayoutItem& node : nodes) {
                for (auto it = node.properties.cbegin(); it != node.properties.cend(); ++it) {
                    FUZZ_CHECK(names.isEmpty() || names.contains(it.key()));
                }
            }
            break;
        }
        case 1: {  // GetGroupProperties(ids, propertyNames)
            const QList<int> ids = pickIds(in);
            const QStringList names = pickNames(in);
            const DBusMenuItemList items = adaptor_->GetGroupProperties(ids, names);
            qsizetype known = 0;
            for (const int id : ids) {
                known += exporter_->hasItem(id) ? 1 : 0;
            }
            FUZZ_CHECK(items.size() == known);
            for (const DBusMenuItem& item : items) {
                FUZZ_CHECK(ids.contains(item.id));
                FUZZ_CHECK(exporter_->properties(item.id, names) == item.properties);
            }
            break;
        }
        case 2: {  // GetProperty(id, name)
            const int id = pickId(in);
            const QString name = pickName(in);
            const QDBusVariant value = adaptor_->GetProperty(id, name);
            const std::optional<QVariantMap> all = exporter_->properties(id, {});
            FUZZ_CHECK(value.variant().isValid() == (all && all->contains(name)));
            if (all && all->contains(name)) {
                FUZZ_CHECK(value.variant() == all->value(name));
            }
            break;
        }
        case 3: {  // Event(id, eventId, data, timestamp)
            const int id = pickId(in);
            const QString eventId = pickEventId(in);
            const QDBusVariant data = pickData(in);
            noteClick(id, eventId);
            adaptor_->Event(id, eventId, data, in.u32());
            checkOpenEvent(id, eventId);
            break;
        }
        case 4: {  // EventGroup(events)
            DBusMenuEventList events;
            for (int count = in.u8() % 5; count > 0; --count) {
                DBusMenuEvent event;
                event.id = pickId(in);
                event.eventId = pickEventId(in);
                event.data = pickData(in);
                event.timestamp = in.u32();
                noteClick(event.id, event.eventId);
                events.append(event);
            }
            QList<int> knownBefore;
            for (const DBusMenuEvent& event : events) {
                if (exporter_->hasItem(event.id)) {
                    knownBefore.append(event.id);
                }
            }
            const QList<int> idErrors = adaptor_->EventGroup(events);
            for (const int id : idErrors) {
                FUZZ_CHECK(!exporter_->hasItem(id));
            }
            for (const int id : knownBefore) {
                FUZZ_CHECK(!exporter_->hasItem(id) || !idErrors.contains(id));
            }
            if (!events.isEmpty()) {
                checkOpenEvent(events.constLast().id, events.constLast().eventId);
            }
            break;
        }
        case 5: {  // AboutToShow(id)
            const int id = pickId(in);
            const bool known = exporter_->hasItem(id);
            const bool update = adaptor_->AboutToShow(id);
            FUZZ_CHECK(!update || (known && id == DBusMenuExporter::kRootId));
            if (known && id == DBusMenuExporter::kRootId) {
                FUZZ_CHECK(exporter_->isOpen());
            }
            break;
        }
        case 6: {  // AboutToShowGroup(ids)
            const QList<int> ids = pickIds(in);
            QList<int> idErrors{-1};
            const QList<int> updates = adaptor_->AboutToShowGroup(ids, idErrors);
            for (const int id : updates) {
                FUZZ_CHECK(id == DBusMenuExporter::kRootId && ids.contains(id));
            }
            for (const int id : ids) {
                FUZZ_CHECK(idErrors.contains(id) == !exporter_->hasItem(id));
            }
            for (const int id : idErrors) {
                FUZZ_CHECK(ids.contains(id));
            }
            break;
        }
        case 7:  // Activate(x, y): without X11 no menu pops up.
            itemAdaptor_->Activate(in.i32(), in.i32());
            FUZZ_CHECK(!menu_->isVisible());
            break;
        case 8:
            itemAdaptor_->SecondaryActivate(in.i32(), in.i32());
            break;
        case 9:
            itemAdaptor_->Scroll(in.i32(), in.flag() ? QStringLiteral("vertical") : in.text());
            break;
        case 10:
            itemAdaptor_->ContextMenu(in.i32(), in.i32());
            FUZZ_CHECK(!menu_->isVisible());
            break;
        case 11: {  // The program adds an item, a separator, or one it took out before.
            const std::uint8_t kind = in.u8();
            const int position = in.u8();
            if (kind % 3 == 2 && !detached_.isEmpty()) {
                QPointer<QAction> action = detached_.takeAt(position % detached_.size());
                if (action) {
                    insert(action, position);
                }
            } else {
                const QString text = in.text();
                const auto flags = static_cast<std::uint8_t>(kind % 3 == 1 ? 0x40 : in.u8() & 0x3f);
                addAction(text, flags, position);
            }
            break;
        }
        case 12: {  // The program deletes an item, or takes it out.
            QAction* action = pickAction(in);
            const bool keep = in.flag();
            if (!action) {
                break;
            }
            if (keep) {
                menu_->removeAction(action);
                detached_.append(action);
            } else {
                delete action;
            }
            break;
        }
        case 13:
            changeAction(in);
            break;
        case 14:  // The event loop turns: batched changes go out, clicks trigger.
            QCoreApplication::processEvents();
            break;
        case 15: {  // The program's title and tooltip, as the status item shows them.
            const QString text = in.text();
            if (in.flag()) {
                item_->setTitle(text);
                FUZZ_CHECK(itemAdaptor_->xAyatanaLabel() == text);
                const QString guide = itemAdaptor_->xAyatanaLabelGuide();
                FUZZ_CHECK(text.isEmpty() ? guide.isEmpty() : guide.size() >= text.size());
            } else {
                item_->setToolTip(text);
                QString body = itemAdaptor_->toolTip().body;
                // Read as markup by hosts: no tag can come from the text.
                FUZZ_CHECK(!body.contains(u'<') && !body.contains(u'>'));
                body.replace(QLatin1String("&lt;"), QLatin1String("<"))
                    .replace(QLatin1String("&gt;"), QLatin1String(">"))
                    .replace(QLatin1String("&amp;"), QLatin1String("&"));
                FUZZ_CHECK(body == text);
            }
            break;
        }
        default:  // The status item gets its menu again: a new exporter, the host starts over.
            item_->setMenu(nullptr);
            FUZZ_CHECK(item_->exporter() == nullptr);
            export_();
            break;
    }
}

void Session::checkInvariants() {
    // What the event loop would announce at the end of this turn goes out now.
    exporter_->flush();
    FUZZ_CHECK(exporter_->revision() >= revision_);
    revision_ = exporter_->revision();
    // Opening and closing reach the menu in turn.
    FUZZ_CHECK(shows_ - hides_ == (exporter_->isOpen() ? 1 : 0));

    // Every item of the menu has an id of its own.
    QList<int> ids;
    for (QAction* action : menu_->actions()) {
        const std::optional<int> id = exporter_->idOf(action);
        FUZZ_CHECK(id && *id != DBusMenuExporter::kRootId && !ids.contains(*id));
        FUZZ_CHECK(exporter_->hasItem(*id));
        ids.append(*id);
    }

    // What the host learnt from the signals is what the menu holds now.
    DBusMenuLayoutItem layout;
    FUZZ_CHECK(adaptor_->GetLayout(DBusMenuExporter::kRootId, -1, {}, layout) == revision_);
    FUZZ_CHECK(layout.id == DBusMenuExporter::kRootId);
    FUZZ_CHECK(layout.properties == QVariantMap({{kChildrenDisplay, QStringLiteral("submenu")}}));
    if (layoutPending_) {
        model_.clear();
        for (const DBusMenuLayoutItem& child : layout.children) {
            model_.insert(child.id, child.properties);
        }
        layoutPending_ = false;
    }
    FUZZ_CHECK(model_.size() == layout.children.size());
    const QList<QAction*> actions = menu_->actions();
    FUZZ_CHECK(layout.children.size() == actions.size());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QAction* action = actions.at(i);
        const DBusMenuLayoutItem& child = layout.children.at(i);
        FUZZ_CHECK(child.id == ids.at(i) && child.children.isEmpty());
        FUZZ_CHECK(withoutDefaults(model_.value(child.id)) == withoutDefaults(child.properties));
        // A property as GetProperty gives it (one: an icon is encoded anew for each call).
        if (!child.properties.isEmpty()) {
            const auto first = child.properties.cbegin();
            FUZZ_CHECK(adaptor_->GetProperty(child.id, first.key()).variant() == first.value());
        }
        const QVariantMap& properties = child.properties;
        FUZZ_CHECK(properties.contains(QStringLiteral("visible")) == !action->isVisible());
        if (action->isSeparator()) {
            FUZZ_CHECK(properties.value(QStringLiteral("type")) == QStringLiteral("separator"));
            FUZZ_CHECK(!properties.contains(QStringLiteral("label")));
            continue;
        }
        FUZZ_CHECK(properties.contains(QStringLiteral("enabled")) == !action->isEnabled());
        FUZZ_CHECK(properties.contains(QStringLiteral("toggle-type")) == action->isCheckable());
        // The host shows the text Qt shows, with one mnemonic at most.
        const auto [shown, marks] =
            shownLabel(properties.value(QStringLiteral("label")).toString());
        FUZZ_CHECK(shown == shownText(action->text()));
        FUZZ_CHECK(marks <= 1);
    }
    FUZZ_CHECK(!adaptor_->GetLayout(-1, -1, {}, layout));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Offscreen, and no session bus: nothing here reaches the desktop this runs on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-fuzz-bus");
    qInstallMessageHandler(quiet);
    static int argc = 1;
    static char name[] = "fuzz_dbusmenu_calls";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Session session;
    session.checkInvariants();
    // A bound on the steps keeps one input from running for long.
    for (int step = 0; step < 64 && !in.atEnd(); ++step) {
        session.runStep(in);
        session.checkInvariants();
    }
    return 0;
}
