// SPDX-License-Identifier: GPL-3.0-or-later
// The status menu as hosts read it over com.canonical.dbusmenu, and the host's opening,
// closing and clicks as the menu's own signals.
#include "platform/linux/sni/DBusMenuExporter.h"
#include "platform/linux/sni/DBusMenuObject.h"
#include "statusmenu/MenuOperations.h"
#include "statusmenu/MenuSection.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Wait.h"

#include <QAction>
#include <QDBusArgument>
#include <QMenu>

namespace {

using snitest::describe;
using snitest::kMenuInterface;

const QString kPath = QStringLiteral("/MenuBar");

class DBusMenuExporterTest : public snitest::PrivateBusTest {
public:
    QDBusMessage call(const QString& method, const QVariantList& arguments) {
        return host_->call(service_, kPath, kMenuInterface, method, arguments);
    }
    static QVariant events(const DBusMenuEventList& list) { return QVariant::fromValue(list); }

protected:
    void SetUp() override {
        PrivateBusTest::SetUp();
        // Like the status menu: a heading, the local section, two fixed items, the external
        // section, and the tail.
        menu_ = std::make_unique<QMenu>();
        heading_ = menu_->addAction(QStringLiteral("Local IP Addresses"));
        heading_->setEnabled(false);
        address_ = addLine(QStringLiteral("192.0.2.10 (Ethernet)"), true, true);
        detail_ = addLine(QStringLiteral("Interface Name: br_lan"), false, false);
        menu_->addSeparator();
        addLine(QStringLiteral("External IP Address"), false, true);
        organisation_ = addLine(QStringLiteral("Organisation: AT&T <Labs>"), false, false);
        placeholder_ = addLine(QStringLiteral("Not Connected"), false, true);
        quit_ = menu_->addAction(QStringLiteral("&Quit Tarnwick"));

        server_ = std::make_unique<snitest::HostConnection>();
        exporter_ = new DBusMenuExporter(menu_.get());
        ASSERT_TRUE(server_->bus().registerObject(kPath, new DBusMenuObject(exporter_)));
        service_ = server_->bus().baseService();
        host_->listen(service_, kPath, kMenuInterface, QStringLiteral("LayoutUpdated"));
        host_->listen(service_, kPath, kMenuInterface, QStringLiteral("ItemsPropertiesUpdated"));
        QObject::connect(menu_.get(), &QMenu::aboutToShow, [this] { ++shows_; });
        QObject::connect(menu_.get(), &QMenu::aboutToHide, [this] { ++hides_; });
    }

    // A line titled as the program titles its dynamic items ('&' kept literal).
    QAction* addLine(const QString& title, bool enabled, bool visible) {
        QAction* line = menuops::makeItem(title, menu_.get());
        line->setEnabled(enabled);
        line->setVisible(visible);
        menu_->addAction(line);
        return line;
    }

    int idOf(const QAction* action) const { return exporter_->idOf(action).value_or(-1); }

    std::unique_ptr<QMenu> menu_;
    QAction* heading_ = nullptr;
    QAction* address_ = nullptr;
    QAction* detail_ = nullptr;
    QAction* organisation_ = nullptr;
    QAction* placeholder_ = nullptr;
    QAction* quit_ = nullptr;
    std::unique_ptr<snitest::HostConnection> server_;
    DBusMenuExporter* exporter_ = nullptr;
    QString service_;
    int shows_ = 0;
    int hides_ = 0;
};

TEST_F(DBusMenuExporterTest, LayoutMatchesTheMenu) {
    const DBusMenuLayoutItem root = host_->layout(service_);
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")).toString(), "submenu");
    // Order, exact labels, hidden lines kept in place, the disabled placeholder.
    EXPECT_EQ(describe(root), QStringList({
                                  "Local IP Addresses|d",
                                  "192.0.2.10 (Ethernet)|",
                                  "Interface Name: br__lan|dh",
                                  "|s",
                                  "External IP Address|d",
                                  "Organisation: AT&T <Labs>|dh",
                                  "Not Connected|d",
                                  "_Quit Tarnwick|",
                              }));
    // Properties at their defaults are left out.
    EXPECT_FALSE(root.children[1].properties.contains(QStringLiteral("enabled")));
    EXPECT_FALSE(root.children[1].properties.contains(QStringLiteral("visible")));
    EXPECT_FALSE(root.children[1].properties.contains(QStringLiteral("type")));

    // The group method and GetProperty agree with the layout.
    const QDBusMessage group =
        call(QStringLiteral("GetGroupProperties"),
             {QVariant::fromValue(QList<int>{idOf(detail_), idOf(quit_)}),
              QStringList{QStringLiteral("label"), QStringLiteral("visible")}});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    DBusMenuItemList items;
    group.arguments().constFirst().value<QDBusArgument>() >> items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, idOf(detail_));
    EXPECT_EQ(snitest::unwrap(items[0].properties.value("label")).toString(),
              "Interface Name: br__lan");
    EXPECT_FALSE(snitest::unwrap(items[0].properties.value("visible")).toBool());
    EXPECT_EQ(items[1].properties.keys(), QStringList({QStringLiteral("label")}));

    const QDBusMessage label =
        call(QStringLiteral("GetProperty"), {idOf(organisation_), QStringLiteral("label")});
    ASSERT_EQ(label.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(snitest::unwrap(label.arguments().constFirst()).toString(),
              "Organisation: AT&T <Labs>");

    EXPECT_EQ(host_->property(service_, kPath, kMenuInterface, QStringLiteral("Version")).toUInt(),
              3u);
}

TEST_F(DBusMenuExporterTest, RebuildKeepsIdsAndSendsOneLayoutSignalPerTurn) {
    uint revision = 0;
    const DBusMenuLayoutItem before = host_->layout(service_, &revision);
    const int headingId = idOf(heading_);
    const int quitId = idOf(quit_);

    // A section rebuilt the program's way: its lines removed, new ones inserted one by one.
    for (QAction* line : {address_, detail_}) {
        menuops::removeItem(*menu_, line);
        line->deleteLater();
    }
    for (const char* title :
         {"Interface Name: eth1", "198.51.100.4", "Interface Name: eth0", "192.0.2.10"}) {
        menuops::insertItem(*menu_, menuops::makeItem(QString::fromLatin1(title), menu_.get()), 1);
    }
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !host_->signalsNamed("LayoutUpdated").isEmpty(); }));
    testsupport::serveEventsFor(std::chrono::milliseconds(200));
    ASSERT_EQ(host_->signalsNamed("LayoutUpdated").size(), 1);
    const QDBusMessage signal = host_->signalsNamed("LayoutUpdated").constFirst();
    EXPECT_GT(signal.arguments().at(0).toUInt(), revision);
    EXPECT_EQ(signal.arguments().at(1).toInt(), 0);

    uint after = 0;
    const DBusMenuLayoutItem root = host_->layout(service_, &after);
    EXPECT_EQ(after, signal.arguments().at(0).toUInt());
    ASSERT_EQ(root.children.size(), 10);
    EXPECT_EQ(root.children.constFirst().id, headingId);
    EXPECT_EQ(root.children.constLast().id, quitId);
    EXPECT_EQ(root.children[1].properties.value("label").toString(), "192.0.2.10");
    // New lines get new ids: a host never mistakes them for the removed ones.
    for (const DBusMenuLayoutItem& old : before.children.mid(1, 2)) {
        for (const DBusMenuLayoutItem& now : root.children) {
            EXPECT_NE(old.id, now.id);
        }
    }
}

TEST_F(DBusMenuExporterTest, GetLayoutAnnouncesPendingChangesFirst) {
    int layoutSignals = 0;
    QObject::connect(exporter_, &DBusMenuExporter::layoutUpdated, [&] { ++layoutSignals; });
    const uint revision = exporter_->revision();
    menuops::insertItem(*menu_, menuops::makeItem(QStringLiteral("203.0.113.7"), menu_.get()), 5);
    // Asked before the event loop had a turn: the new line is there and was announced.
    const std::optional<DBusMenuLayoutItem> root = exporter_->layout(0, -1, {});
    ASSERT_TRUE(root);
    EXPECT_EQ(layoutSignals, 1);
    EXPECT_EQ(exporter_->revision(), revision + 1);
    EXPECT_EQ(describe(*root).at(5), "203.0.113.7|");
    testsupport::serveEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(layoutSignals, 1);
}

TEST_F(DBusMenuExporterTest, PropertyChangesGoOutAsOneBatch) {
    detail_->setVisible(true);
    organisation_->setVisible(true);
    placeholder_->setText(QStringLiteral("Not_Connected"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !host_->signalsNamed("ItemsPropertiesUpdated").isEmpty(); }));
    testsupport::serveEventsFor(std::chrono::milliseconds(200));
    ASSERT_EQ(host_->signalsNamed("ItemsPropertiesUpdated").size(), 1);
    EXPECT_TRUE(host_->signalsNamed("LayoutUpdated").isEmpty());

    const QDBusMessage signal = host_->signalsNamed("ItemsPropertiesUpdated").constFirst();
    DBusMenuItemList updated;
    signal.arguments().at(0).value<QDBusArgument>() >> updated;
    QHash<int, QVariantMap> byId;
    for (const DBusMenuItem& item : updated) {
        byId.insert(item.id, item.properties);
    }
    ASSERT_EQ(byId.size(), 3);
    // Back to the default value: said outright.
    EXPECT_TRUE(snitest::unwrap(byId.value(idOf(detail_)).value("visible")).toBool());
    EXPECT_TRUE(snitest::unwrap(byId.value(idOf(organisation_)).value("visible")).toBool());
    EXPECT_EQ(snitest::unwrap(byId.value(idOf(placeholder_)).value("label")).toString(),
              "Not__Connected");
    // Only what changed is sent.
    EXPECT_FALSE(byId.value(idOf(detail_)).contains("label"));
}

// How each family of hosts opens the menu, clicks an item and closes it. Each opening runs the
// menu's open logic once and its close logic once; the click reaches the action.
struct HostFamily {
    const char* name;
    std::function<void(DBusMenuExporterTest&, int clickedId)> session;
};

class HostFamilyTest : public DBusMenuExporterTest,
                       public ::testing::WithParamInterface<HostFamily> {};

TEST_P(HostFamilyTest, OneOpeningOneCloseOneClick) {
    int clicks = 0;
    QObject::connect(address_, &QAction::triggered, [&] { ++clicks; });
    GetParam().session(*this, idOf(address_));
    ASSERT_TRUE(testsupport::waitUntil([&] { return clicks > 0; }));
    testsupport::serveEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(shows_, 1);
    EXPECT_EQ(hides_, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(exporter_->isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostFamilyTest,
    ::testing::Values(
        HostFamily{
            "lxqt",
            [](DBusMenuExporterTest& fixture, int id) {
                fixture.call(QStringLiteral("AboutToShow"), {0});
                fixture.call(QStringLiteral("Event"), {0, QStringLiteral("opened"),
                                                       QVariant::fromValue(QDBusVariant(0)), 0u});
                fixture.call(QStringLiteral("Event"), {id, QStringLiteral("clicked"),
                                                       QVariant::fromValue(QDBusVariant(0)), 0u});
                fixture.call(QStringLiteral("Event"), {0, QStringLiteral("closed"),
                                                       QVariant::fromValue(QDBusVariant(0)), 0u});
            }},
        HostFamily{
            "gnome",
            [](DBusMenuExporterTest& fixture, int id) {
                fixture.call(QStringLiteral("Event"), {0, QStringLiteral("opened"),
                                                       QVariant::fromValue(QDBusVariant(0)), 0u});
                fixture.call(QStringLiteral("AboutToShow"), {0});
                fixture.call(QStringLiteral("Event"), {id, QStringLiteral("clicked"),
                                                       QVariant::fromValue(QDBusVariant(0)), 0u});
                fixture.call(QStringLiteral("Event"), {0, QStringLiteral("closed"),
                                                       QVariant::fromValue(QDBusVariant(0)), 0u});
            }},
        HostFamily{"kde",
                   [](DBusMenuExporterTest& fixture, int id) {
                       fixture.call(QStringLiteral("AboutToShow"), {0});
                       fixture.call(QStringLiteral("Event"),
                                    {0, QStringLiteral("opened"),
                                     QVariant::fromValue(QDBusVariant(QString())), 0u});
                       fixture.call(QStringLiteral("Event"),
                                    {0, QStringLiteral("closed"),
                                     QVariant::fromValue(QDBusVariant(QString())), 0u});
                       fixture.call(QStringLiteral("Event"),
                                    {id, QStringLiteral("clicked"),
                                     QVariant::fromValue(QDBusVariant(QString())), 0u});
                   }},
        HostFamily{"libdbusmenu",
                   [](DBusMenuExporterTest& fixture, int id) {
                       fixture.call(QStringLiteral("AboutToShowGroup"),
                                    {QVariant::fromValue(QList<int>{0})});
                       fixture.call(QStringLiteral("EventGroup"),
                                    {DBusMenuExporterTest::events(
                                        {{0, QStringLiteral("opened"), QDBusVariant(0), 0u}})});
                       fixture.call(QStringLiteral("EventGroup"),
                                    {DBusMenuExporterTest::events(
                                        {{id, QStringLiteral("clicked"), QDBusVariant(0), 0u}})});
                       fixture.call(QStringLiteral("EventGroup"),
                                    {DBusMenuExporterTest::events(
                                        {{0, QStringLiteral("closed"), QDBusVariant(0), 0u}})});
                   }}),
    [](const ::testing::TestParamInfo<HostFamily>& param) {
        return std::string(param.param.name);
    });

TEST_F(DBusMenuExporterTest, OpeningAgainWithoutCloseIsANewOpening) {
    call(QStringLiteral("AboutToShow"), {0});
    call(QStringLiteral("AboutToShow"), {0});
    EXPECT_EQ(shows_, 2);
    EXPECT_EQ(hides_, 1);
    call(QStringLiteral("Event"),
         {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    call(QStringLiteral("Event"),
         {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(hides_, 2);
}

TEST_F(DBusMenuExporterTest, AGroupNamingAnItemManyTimesAsksAboutItOnce) {
    // A hostile caller repeating the root: one opening, not a close and reopen per copy (which
    // also kept the program busy for seconds).
    QList<int> ids(20000, 0);
    ids += QList<int>(50, idOf(address_));
    ids += QList<int>(50, 999);
    const QDBusMessage reply = call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(ids)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(shows_, 1);
    EXPECT_EQ(hides_, 0);
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().at(1)), QList<int>{999});
    EXPECT_TRUE(exporter_->isOpen());
}

TEST_F(DBusMenuExporterTest, WhatOpeningRevealsIsInTheAnswerAndTheLayout) {
    // The program's open logic with the reveal key held.
    QObject::connect(menu_.get(), &QMenu::aboutToShow, [this] {
        detail_->setVisible(true);
        organisation_->setVisible(true);
    });
    QObject::connect(menu_.get(), &QMenu::aboutToHide, [this] {
        detail_->setVisible(false);
        organisation_->setVisible(false);
    });
    const QDBusMessage shown =
        call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0})});
    ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(shown.arguments().at(0)), QList<int>{0});
    // One change signal for what the opening revealed.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !host_->signalsNamed("ItemsPropertiesUpdated").isEmpty(); }));
    testsupport::serveEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(host_->signalsNamed("ItemsPropertiesUpdated").size(), 1);
    EXPECT_EQ(describe(host_->layout(service_)).at(2), "Interface Name: br__lan|d");

    call(QStringLiteral("EventGroup"),
         {events({{0, QStringLiteral("closed"), QDBusVariant(0), 0u}})});
    EXPECT_EQ(describe(host_->layout(service_)).at(2), "Interface Name: br__lan|dh");
    EXPECT_EQ(describe(host_->layout(service_)).at(5), "Organisation: AT&T <Labs>|dh");
}

TEST_F(DBusMenuExporterTest, MalformedCallsAreRefusedAndNothingBreaks) {
    int clicks = 0;
    for (QAction* action : menu_->actions()) {
        QObject::connect(action, &QAction::triggered, [&] { ++clicks; });
    }
    const QString unknownId = QStringLiteral("com.canonical.dbusmenu.Error.UnknownId");
    const QVariant noData = QVariant::fromValue(QDBusVariant(0));
    struct Refused {
        QString method;
        QVariantList arguments;
        QString error;  // empty: any error
    };
    const QList<Refused> refused = {
        {"GetLayout", {999, -1, QStringList()}, unknownId},
        {"GetLayout", {QStringLiteral("zero"), -1, QStringList()}, {}},
        {"GetLayout", {0}, {}},
        {"GetProperty", {999, QStringLiteral("label")}, unknownId},
        {"GetProperty", {idOf(quit_), QStringLiteral("no-such-property")}, {}},
        {"Event", {999, QStringLiteral("clicked"), noData, 0u}, unknownId},
        {"Event", {0, QStringLiteral("opened")}, {}},
        {"AboutToShow", {-5}, unknownId},
        {"AboutToShowGroup", {QVariant::fromValue(QList<int>{998, 999})}, unknownId},
        {"EventGroup",
         {events({{998, QStringLiteral("clicked"), QDBusVariant(0), 0u}})},
         unknownId},
        {"EventGroup", {QStringLiteral("not a list")}, {}},
        {"NoSuchMethod", {}, {}},
    };
    for (const Refused& r : refused) {
        const QDBusMessage reply = call(r.method, r.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << r.method.toStdString();
        if (!r.error.isEmpty()) {
            EXPECT_EQ(reply.errorName(), r.error) << r.method.toStdString();
        }
    }
    // Partly known: answered, with the unknown ids named.
    const QDBusMessage mixed =
        call(QStringLiteral("EventGroup"),
             {events({{997, QStringLiteral("clicked"), QDBusVariant(0), 0u},
                      {idOf(quit_), QStringLiteral("hovered"), QDBusVariant(0), 0u}})});
    ASSERT_EQ(mixed.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<QList<int>>(mixed.arguments().at(0)), QList<int>{997});
    // Clicks on the root, a disabled line or a separator do nothing.
    for (QAction* action : menu_->actions()) {
        if (action->isSeparator() || !action->isEnabled()) {
            call(QStringLiteral("Event"), {idOf(action), QStringLiteral("clicked"), noData, 0u});
        }
    }
    call(QStringLiteral("Event"), {0, QStringLiteral("clicked"), noData, 0u});
    testsupport::serveEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(shows_, 0);
    // Still answering.
    EXPECT_EQ(host_->layout(service_).children.size(), 8);
}

TEST_F(DBusMenuExporterTest, ClickOnALineRemovedMeanwhileIsDropped) {
    int clicks = 0;
    QObject::connect(address_, &QAction::triggered, [&] { ++clicks; });
    const int id = idOf(address_);
    menuops::removeItem(*menu_, address_);
    const QDBusMessage reply =
        call(QStringLiteral("Event"),
             {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    testsupport::serveEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(clicks, 0);
}

// The local section's radio lines as hosts read them: the type and state in the layout, each
// change of the mark as a property change, a click that copies and leaves the mark, and the
// properties said back to their defaults when a line stops being a radio item.
TEST_F(DBusMenuExporterTest, RadioLinesTellTheirToggleTypeAndStateAndEachChange) {
    MenuSection section(menu_.get(), heading_);
    const auto lines = [](const QString& inUse, const QString& group) {
        QList<MenuLine> made;
        for (const char* address : {"192.0.2.10", "198.51.100.4"}) {
            const QString text = QString::fromLatin1(address);
            made.append(
                {text, MenuLine::Kind::Address, text, text, QImage(), group, text == inUse});
        }
        return made;
    };
    const QString ipv4 = QStringLiteral("ipv4");
    section.setLines(lines(QStringLiteral("192.0.2.10"), ipv4), false);
    QStringList copied;
    QObject::connect(&section, &MenuSection::addressChosen,
                     [&](QAction* line) { copied.append(menuops::representedObject(*line)); });
    const QList<QAction*> items = section.items();
    ASSERT_EQ(items.size(), 2);
    const int first = idOf(items[0]);
    const int second = idOf(items[1]);

    const auto toggles = [](const QVariantMap& properties) {
        return QStringLiteral("%1/%2").arg(
            snitest::unwrap(properties.value(QStringLiteral("toggle-type"))).toString(),
            snitest::unwrap(properties.value(QStringLiteral("toggle-state"), -9)).toString());
    };
    const DBusMenuLayoutItem root = host_->layout(service_);
    ASSERT_GE(root.children.size(), 3);
    EXPECT_EQ(root.children[1].id, first);
    EXPECT_EQ(toggles(root.children[1].properties), "radio/1");
    EXPECT_EQ(toggles(root.children[2].properties), "radio/0");
    // Other items carry neither.
    EXPECT_EQ(toggles(root.children[0].properties), "/-9");

    // The signals' updates, by id.
    const auto updates = [this] {
        QHash<int, QVariantMap> byId;
        for (const QDBusMessage& signal : host_->signalsNamed("ItemsPropertiesUpdated")) {
            DBusMenuItemList updated;
            signal.arguments().at(0).value<QDBusArgument>() >> updated;
            for (const DBusMenuItem& item : updated) {
                byId[item.id].insert(item.properties);
            }
        }
        return byId;
    };
    const auto settle = [this] {
        testsupport::waitUntil(
            [&] { return !host_->signalsNamed("ItemsPropertiesUpdated").isEmpty(); });
        testsupport::serveEventsFor(std::chrono::milliseconds(100));
    };

    // The route moves: both lines' states change, and nothing else of them.
    host_->clearSignals();
    section.setLines(lines(QStringLiteral("198.51.100.4"), ipv4), false);
    settle();
    QHash<int, QVariantMap> changed = updates();
    EXPECT_EQ(changed.value(first).keys(), QStringList{"toggle-state"});
    EXPECT_EQ(toggles(changed.value(first)), "/0");
    EXPECT_EQ(toggles(changed.value(second)), "/1");
    EXPECT_TRUE(host_->signalsNamed("LayoutUpdated").isEmpty());

    // A host's click on the unchecked line copies it; the mark stays, so nothing is sent.
    host_->clearSignals();
    const QDBusMessage reply =
        call(QStringLiteral("Event"),
             {first, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !copied.isEmpty(); }));
    EXPECT_EQ(copied, QStringList{"192.0.2.10"});
    testsupport::serveEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(updates().value(first).isEmpty()) << qPrintable(toggles(updates().value(first)));
    EXPECT_TRUE(updates().value(second).isEmpty());
    EXPECT_TRUE(items[1]->isChecked());

    // No longer radio items: both properties go back to their defaults, said outright.
    host_->clearSignals();
    section.setLines(lines(QString(), QString()), false);
    settle();
    changed = updates();
    EXPECT_EQ(toggles(changed.value(first)), "/-1");
    EXPECT_EQ(toggles(changed.value(second)), "/-1");
    EXPECT_TRUE(changed.value(second).contains(QStringLiteral("toggle-type")));
}

}  // namespace
