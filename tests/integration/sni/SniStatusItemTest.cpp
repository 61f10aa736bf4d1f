// SPDX-License-Identifier: GPL-3.0-or-later
// The status item on a private session bus with Debian's StatusNotifierWatcher: registration,
// properties, the address as panel text, the tooltip, and a watcher that comes and goes.
#include "platform/linux/sni/IconPixmaps.h"
#include "platform/linux/sni/SniStatusItem.h"
#include "platform/linux/statusitem/DesktopStatusItem.h"
#include "platform/linux/system/PlistBundle.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Wait.h"

#include <QDBusArgument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

namespace {

using snitest::kItemInterface;

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kBundleIdentifier = QStringLiteral("org.tarnwick.Tarnwick");

// The build's own pictures, as the program shows them.
BundleImage maskIcon() {
    BundleImage icon = PlistBundle(snitest::buildDir() + QStringLiteral("/Tarnwick.app"))
                           .imageNamed(QStringLiteral("Icon"));
    icon.setTemplate(true);
    return icon;
}

template <typename T>
T demarshal(const QVariant& value) {
    T result{};
    value.value<QDBusArgument>() >> result;
    return result;
}

class SniStatusItemTest : public snitest::PrivateBusTest {
protected:
    // Icon themes only where a test puts them: what a host finds by name is up to each test.
    void SetUp() override {
        PrivateBusTest::SetUp();
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        savedDataDirs_ = qgetenv("XDG_DATA_DIRS");
        useDataDirs();
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedDataHome_);
        qputenv("XDG_DATA_DIRS", savedDataDirs_);
        PrivateBusTest::TearDown();
    }
    // Fresh, empty XDG_DATA_HOME and XDG_DATA_DIRS (two entries), below the returned folder.
    QString useDataDirs() {
        dataDirs_ = std::make_unique<QTemporaryDir>();
        const QString root = dataDirs_->path();
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/local:") + root +
                                                   QStringLiteral("/system")));
        return root;
    }
    QString nameOwner(const QString& name) {
        const QDBusMessage reply = host_->call(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"), {name});
        return reply.arguments().value(0).toString();
    }
    void startWatcher() {
        QString why;
        ASSERT_TRUE(watcher_.start(*host_, &why)) << why.toStdString();
    }
    bool registered(const SniStatusItem& item) {
        return testsupport::waitUntil([&] {
            return !item.serviceName().isEmpty() &&
                   host_->registeredItems().contains(item.serviceName());
        });
    }
    QVariant itemProperty(const SniStatusItem& item, const char* name) {
        return host_->property(item.serviceName(), kItemPath, kItemInterface,
                               QString::fromLatin1(name));
    }

    snitest::Watcher watcher_;
    std::unique_ptr<QTemporaryDir> dataDirs_;
    QByteArray savedDataHome_;
    QByteArray savedDataDirs_;
};

TEST_F(SniStatusItemTest, RegistersAndReadsBackOverTheBus) {
    startWatcher();
    SniStatusItem item(kBundleIdentifier);
    QMenu menu;
    menu.addAction(QStringLiteral("Refresh"));
    item.setMenu(&menu);
    item.setImage(maskIcon());
    item.setToolTip(QStringLiteral("203.0.113.7"));
    ASSERT_TRUE(registered(item)) << item.serviceName().toStdString();
    // It registers under its unique name (GNOME's extension drops items that register under a
    // well-known name and answer quickly), and owns an item's well-known name as well.
    EXPECT_EQ(item.serviceName(), item.connection().baseService());
    EXPECT_EQ(host_->registeredItems(), QStringList{item.connection().baseService()});
    EXPECT_TRUE(item.wellKnownName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));
    EXPECT_EQ(nameOwner(item.wellKnownName()), item.connection().baseService());

    EXPECT_EQ(itemProperty(item, "Category").toString(), "ApplicationStatus");
    EXPECT_EQ(itemProperty(item, "Id").toString(), kBundleIdentifier);
    EXPECT_EQ(itemProperty(item, "Title").toString(), "Tarnwick");
    EXPECT_EQ(itemProperty(item, "Status").toString(), "Active");
    EXPECT_TRUE(itemProperty(item, "ItemIsMenu").toBool());
    EXPECT_EQ(itemProperty(item, "Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    EXPECT_EQ(itemProperty(item, "XAyatanaLabel").toString(), "");

    const SniToolTip toolTip = demarshal<SniToolTip>(itemProperty(item, "ToolTip"));
    EXPECT_EQ(toolTip.title, "Tarnwick");
    EXPECT_EQ(toolTip.body, "203.0.113.7");

    // Several square sizes; the mask is drawn light with a dark rim so it reads on any panel.
    const IconPixmapList pixmaps = demarshal<IconPixmapList>(itemProperty(item, "IconPixmap"));
    ASSERT_EQ(pixmaps.size(), static_cast<qsizetype>(std::size(kIconPixmapSizes)));
    bool light = false;
    bool dark = false;
    for (qsizetype i = 0; i < pixmaps.size(); ++i) {
        EXPECT_EQ(pixmaps[i].width, kIconPixmapSizes[i]);
        EXPECT_EQ(pixmaps[i].height, kIconPixmapSizes[i]);
        const QImage image = fromIconPixmap(pixmaps[i]);
        ASSERT_FALSE(image.isNull());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                light = light || (c.alpha() == 255 && c.lightness() > 200);
                dark = dark || (c.alpha() == 255 && c.lightness() < 60);
            }
        }
    }
    EXPECT_TRUE(light);
    EXPECT_TRUE(dark);

    // Hosts that read only the icon's name get the same picture from a file.
    const QImage byName(itemProperty(item, "IconName").toString());
    ASSERT_FALSE(byName.isNull()) << itemProperty(item, "IconName").toString().toStdString();
    EXPECT_EQ(byName.convertToFormat(QImage::Format_ARGB32),
              fromIconPixmap(pixmaps.constLast()).convertToFormat(QImage::Format_ARGB32));

    // The menu is there, at the path the item names.
    EXPECT_EQ(host_->layout(item.serviceName()).children.size(), 1);
}

// IconName: the installed theme icon where a host would find it by name (hicolor, in the XDG
// data directories), else the build's own picture by path. Only the template look is installed
// under that name.
TEST_F(SniStatusItemTest, IconNameIsTheThemeIconWhereAHostFindsIt) {
    struct Case {
        const char* file;  // below the test's data folder; empty: none
        bool isTemplate;
        bool byThemeName;
    };
    const Case cases[] = {
        {"", true, false},
        {"system/icons/hicolor/48x48/apps/tarnwick.png", true, true},
        {"local/icons/hicolor/22x22/apps/tarnwick.png", true, true},
        {"home/icons/hicolor/scalable/apps/tarnwick.svg", true, true},
        {"system/icons/hicolor/48x48/apps/org.tarnwick.Tarnwick.png", true, false},
        {"system/icons/hicolor/tarnwick.png", true, false},
        {"system/icons/Adwaita/48x48/apps/tarnwick.png", true, false},
        {"system/icons/hicolor/48x48/apps/tarnwick.png", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.isTemplate ? " template" : " plain"));
        const QString root = useDataDirs();
        if (*c.file) {
            const QString path = root + u'/' + QString::fromLatin1(c.file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            ASSERT_TRUE(QFile::copy(maskIcon().files().last(), path));
        }
        BundleImage image = maskIcon();
        image.setTemplate(c.isTemplate);
        SniStatusItem item(kBundleIdentifier);
        item.setImage(image);
        if (c.byThemeName) {
            EXPECT_EQ(item.iconName(), "tarnwick");
        } else {
            // The largest of the build's pictures, by its absolute path.
            EXPECT_EQ(item.iconName(), snitest::buildDir() +
                                           QStringLiteral("/Tarnwick.app/Contents/Resources/") +
                                           (c.isTemplate ? "Icon-template-48.png" : "Icon-48.png"));
            EXPECT_TRUE(QFileInfo(item.iconName()).isAbsolute());
            EXPECT_FALSE(QImage(item.iconName()).isNull());
        }
        // The pictures themselves come from the build either way.
        ASSERT_EQ(item.iconPixmaps().size(), static_cast<qsizetype>(std::size(kIconPixmapSizes)));
        EXPECT_EQ(fromIconPixmap(item.iconPixmaps().constLast()),
                  QImage(image.files().last()).convertToFormat(QImage::Format_ARGB32));
    }
}

// The symbolic icon, by name, where the host draws it in the panel's colours (told by the
// watcher's program) and the theme has it; every other host keeps the pictures' look, by its
// theme name where installed. The pictures go with the name either way, and the attention icon
// keeps its colours.
TEST_F(SniStatusItemTest, TheSymbolicIconIsNamedWhereTheHostRecoloursIt) {
    struct Case {
        const char* watcherProgram;  // empty: Debian's own watcher, a host of no known kind
        bool symbolicInstalled;
        const char* expected;  // empty: the build's picture by path
    };
    const Case cases[] = {
        {"gnome-shell", true, "tarnwick-symbolic"},
        {"ayatana-indicator-application-service", true, "tarnwick-symbolic"},
        {"kded5", true, "tarnwick-symbolic"},
        {"kded6", true, "tarnwick-symbolic"},
        {"gnome-shell", false, "tarnwick"},
        {"kded5", false, "tarnwick"},
        {"lxqt-panel", true, "tarnwick"},
        {"waybar", true, "tarnwick"},
        {"", true, "tarnwick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.watcherProgram) + (c.symbolicInstalled ? " with" : " without") +
                     " the symbolic icon");
        const QString root = useDataDirs();
        QStringList files = {QStringLiteral("system/icons/hicolor/22x22/apps/tarnwick.png")};
        if (c.symbolicInstalled) {
            files << QStringLiteral("system/icons/hicolor/symbolic/apps/tarnwick-symbolic.svg");
        }
        for (const QString& file : files) {
            const QString path = root + u'/' + file;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            ASSERT_TRUE(QFile::copy(
                file.endsWith(QLatin1String(".svg"))
                    ? QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/resources/tarnwick-symbolic.svg")
                    : maskIcon().files().value(22),
                path));
        }
        // A watcher of its own: each takes its program's name once.
        snitest::Watcher watcher;
        QString why;
        ASSERT_TRUE(watcher.start(*host_, &why, QString::fromLatin1(c.watcherProgram)))
            << why.toStdString();
        SniStatusItem item(kBundleIdentifier);
        item.setImage(maskIcon());
        item.setAttentionImage(PlistBundle(snitest::buildDir() + QStringLiteral("/Tarnwick.app"))
                                   .imageNamed(QStringLiteral("AttentionIcon")));
        ASSERT_TRUE(registered(item));
        EXPECT_EQ(itemProperty(item, "IconName").toString(), QString::fromLatin1(c.expected));
        EXPECT_EQ(demarshal<IconPixmapList>(itemProperty(item, "IconPixmap")).size(),
                  static_cast<qsizetype>(std::size(kIconPixmapSizes)));
        const QString attention = itemProperty(item, "AttentionIconName").toString();
        EXPECT_TRUE(attention.endsWith(QLatin1String("/AttentionIcon-48.png")))
            << attention.toStdString();
        watcher.stop();
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return !host_->hasOwner(snitest::kWatcherService); }));
    }
}

// The libraries the process has mapped that draw pictures (Qt SVG, and the icon-engine and
// image-format plugins), one per line.
std::string drawingLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return "(cannot read /proc/self/maps)";
    }
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && !found.contains(path) &&
            (path.contains(QLatin1String("libQt6Svg")) ||
             path.contains(QLatin1String("/imageformats/")) ||
             path.contains(QLatin1String("/iconengines/")))) {
            found.append(path);
        }
    }
    return found.join(u'\n').toStdString();
}

// Showing the icon reads the build's PNGs and draws nothing: neither Qt SVG nor any image
// plugin is loaded, whatever the host asks.
TEST_F(SniStatusItemTest, ShowingTheIconLoadsNoDrawingLibrary) {
    ASSERT_EQ(drawingLibraries(), "");
    startWatcher();
    DesktopStatusItem desktopItem(kBundleIdentifier);
    desktopItem.setImage(maskIcon());
    const SniStatusItem& item = *desktopItem.statusNotifierItem();
    ASSERT_TRUE(registered(item));
    EXPECT_EQ(desktopItem.backend(), DesktopStatusItem::Backend::StatusNotifier);
    EXPECT_EQ(desktopItem.trayItem(), nullptr);
    EXPECT_FALSE(demarshal<IconPixmapList>(itemProperty(item, "IconPixmap")).isEmpty());
    EXPECT_FALSE(itemProperty(item, "IconName").toString().isEmpty());
    EXPECT_EQ(drawingLibraries(), "");
}

// Address mode on a host that draws labels (known by the watcher's program): the label is the
// address and the icon goes. On any other host the icon stays, or the item would vanish, and the
// address is the item's title and its tooltip's title. The tooltip body follows the section.
TEST_F(SniStatusItemTest, AddressModeShowsTheAddressWhereTheHostCanShowIt) {
    struct Case {
        const char* watcherProgram;  // empty: Debian's own watcher, a host of no known kind
        bool drawsLabels;
    };
    for (const Case& c : {Case{"ayatana-indicator-application-service", true},
                          Case{"gnome-shell", true}, Case{"", false}}) {
        SCOPED_TRACE(c.watcherProgram);
        QString why;
        ASSERT_TRUE(watcher_.start(*host_, &why, QString::fromLatin1(c.watcherProgram)))
            << why.toStdString();
        FakePlatform fakes;
        Platform platform = fakes.platform();
        DesktopStatusBar statusBar(kBundleIdentifier);
        platform.statusBar = &statusBar;
        QMenu menu;
        for (const char* title : {"Local IP Addresses", "-", "External IP Address", "-", "Quit"}) {
            menu.addAction(QString::fromLatin1(title));
        }
        StatusItemManager manager(platform, QUrl(QStringLiteral("https://lookup.test/")));
        manager.setMenu(&menu);
        manager.start();
        auto* desktopItem = qobject_cast<DesktopStatusItem*>(manager.statusItem());
        ASSERT_NE(desktopItem, nullptr);
        const SniStatusItem& item = *desktopItem->statusNotifierItem();
        ASSERT_TRUE(registered(item));
        EXPECT_EQ(item.hostDrawsLabels(), c.drawsLabels);
        EXPECT_EQ(desktopItem->backend(), DesktopStatusItem::Backend::StatusNotifier);
        // Icon mode from the start.
        const IconPixmapList icon = demarshal<IconPixmapList>(itemProperty(item, "IconPixmap"));
        EXPECT_FALSE(icon.isEmpty());
        EXPECT_EQ(itemProperty(item, "Title").toString(), "Tarnwick");
        host_->clearSignals();
        for (const char* signal : {"XAyatanaNewLabel", "NewToolTip", "NewIcon", "NewTitle"}) {
            host_->listen(item.serviceName(), kItemPath, kItemInterface,
                          QString::fromLatin1(signal));
        }

        fakes.userDefaults.values.insert(settingskeys::kShowIpAddress, true);
        ASSERT_TRUE(fakes.lastMonitor);
        fakes.lastMonitor->postChange();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
        fakes.httpClient.replyBody(
            R"({"ip":"203.0.113.7","organisation":"AT&T <Labs>","city":"Leeds","country":"United Kingdom"})");

        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !host_->signalsNamed("XAyatanaNewLabel").isEmpty(); }));
        const QDBusMessage newLabel = host_->signalsNamed("XAyatanaNewLabel").constFirst();
        EXPECT_EQ(newLabel.arguments().at(0).toString(), "203.0.113.7");
        EXPECT_EQ(newLabel.arguments().at(1).toString(), "203.0.113.7");
        EXPECT_EQ(itemProperty(item, "XAyatanaLabel").toString(), "203.0.113.7");
        EXPECT_EQ(itemProperty(item, "XAyatanaLabelGuide").toString(), "203.0.113.7");
        // The tooltip carries the details, one per line; the organisation's markup is escaped.
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return !host_->signalsNamed("NewToolTip").isEmpty(); }));
        ASSERT_EQ(manager.toolTipItems().size(), 2);
        const SniToolTip toolTip = demarshal<SniToolTip>(itemProperty(item, "ToolTip"));
        EXPECT_EQ(toolTip.body, "AT&amp;T &lt;Labs&gt;\n" + manager.toolTipItems().at(1));
        const QImage byName(itemProperty(item, "IconName").toString());
        ASSERT_FALSE(byName.isNull());
        bool opaque = false;
        for (int y = 0; y < byName.height(); ++y) {
            for (int x = 0; x < byName.width(); ++x) {
                opaque = opaque || qAlpha(byName.pixel(x, y)) != 0;
            }
        }
        if (c.drawsLabels) {
            // The label stands in for the icon; hosts that read only the name get a blank one.
            EXPECT_TRUE(demarshal<IconPixmapList>(itemProperty(item, "IconPixmap")).isEmpty());
            EXPECT_FALSE(opaque);
            EXPECT_EQ(itemProperty(item, "Title").toString(), "Tarnwick");
            EXPECT_EQ(toolTip.title, "Tarnwick");
        } else {
            EXPECT_EQ(demarshal<IconPixmapList>(itemProperty(item, "IconPixmap")), icon);
            EXPECT_TRUE(opaque);
            EXPECT_EQ(itemProperty(item, "Title").toString(), "203.0.113.7");
            EXPECT_EQ(toolTip.title, "203.0.113.7");
            EXPECT_FALSE(host_->signalsNamed("NewTitle").isEmpty());
        }

        // Back to icon mode: the empty label, the icon and the program's name.
        host_->clearSignals();
        manager.displayIcon();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !host_->signalsNamed("XAyatanaNewLabel").isEmpty(); }));
        EXPECT_EQ(itemProperty(item, "XAyatanaLabel").toString(), "");
        EXPECT_EQ(demarshal<IconPixmapList>(itemProperty(item, "IconPixmap")), icon);
        EXPECT_EQ(itemProperty(item, "Title").toString(), "Tarnwick");
        watcher_.stop();
    }
}

TEST_F(SniStatusItemTest, SettersSignalOnlyRealChanges) {
    SniStatusItem item(kBundleIdentifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item.watcherPresent().has_value(); }));
    host_->listen(item.connection().baseService(), kItemPath, kItemInterface,
                  QStringLiteral("XAyatanaNewLabel"));
    host_->listen(item.connection().baseService(), kItemPath, kItemInterface,
                  QStringLiteral("NewToolTip"));
    host_->listen(item.connection().baseService(), kItemPath, kItemInterface,
                  QStringLiteral("NewIcon"));
    host_->listen(item.connection().baseService(), kItemPath, kItemInterface,
                  QStringLiteral("NewTitle"));
    const auto setAll = [&] {
        item.setTitle(QStringLiteral("198.51.100.4"));
        item.setToolTip(QStringLiteral("Leeds"));
        item.setImage(maskIcon());
    };
    // The first round changes each: the label, the tooltip's text, the icon, and (the host
    // being of no known kind, so the address also stands in the title) the title.
    setAll();
    ASSERT_TRUE(testsupport::waitUntil([&] { return host_->signalsNamed("NewIcon").size() == 1; }));
    testsupport::serveEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(host_->signalsNamed("XAyatanaNewLabel").size(), 1);
    EXPECT_GE(host_->signalsNamed("NewToolTip").size(), 1);
    EXPECT_EQ(host_->signalsNamed("NewTitle").size(), 1);
    // The same again: nothing.
    host_->clearSignals();
    setAll();
    setAll();
    testsupport::serveEventsFor(std::chrono::milliseconds(200));
    for (const char* signal : {"XAyatanaNewLabel", "NewToolTip", "NewIcon", "NewTitle"}) {
        EXPECT_TRUE(host_->signalsNamed(QString::fromLatin1(signal)).isEmpty()) << signal;
    }
}

// Hosts show the attention icon while Status is NeedsAttention; each change of the state is
// announced with NewStatus, and only a change.
TEST_F(SniStatusItemTest, TheAttentionStateOverTheBus) {
    startWatcher();
    SniStatusItem item(kBundleIdentifier);
    item.setImage(maskIcon());
    ASSERT_TRUE(registered(item));
    host_->listen(item.connection().baseService(), kItemPath, kItemInterface,
                  QStringLiteral("NewStatus"));
    host_->listen(item.connection().baseService(), kItemPath, kItemInterface,
                  QStringLiteral("NewAttentionIcon"));
    EXPECT_EQ(itemProperty(item, "Status").toString(), "Active");
    EXPECT_TRUE(demarshal<IconPixmapList>(itemProperty(item, "AttentionIconPixmap")).isEmpty());

    const BundleImage attention = PlistBundle(snitest::buildDir() + QStringLiteral("/Tarnwick.app"))
                                      .imageNamed(QStringLiteral("AttentionIcon"));
    item.setAttentionImage(attention);
    item.setNeedsAttention(true);
    item.setNeedsAttention(true);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !host_->signalsNamed("NewStatus").isEmpty(); }));
    testsupport::serveEventsFor(std::chrono::milliseconds(200));
    ASSERT_EQ(host_->signalsNamed("NewStatus").size(), 1);
    EXPECT_EQ(host_->signalsNamed("NewStatus")[0].arguments(), QVariantList{"NeedsAttention"});
    EXPECT_EQ(host_->signalsNamed("NewAttentionIcon").size(), 1);
    EXPECT_EQ(itemProperty(item, "Status").toString(), "NeedsAttention");

    // Every size, in colour: a warning is not drawn in the panel's colours.
    const IconPixmapList pixmaps =
        demarshal<IconPixmapList>(itemProperty(item, "AttentionIconPixmap"));
    ASSERT_EQ(pixmaps.size(), static_cast<qsizetype>(std::size(kIconPixmapSizes)));
    bool red = false;
    const QImage largest = fromIconPixmap(pixmaps.constLast());
    for (int y = 0; y < largest.height(); ++y) {
        for (int x = 0; x < largest.width(); ++x) {
            const QColor c = QColor::fromRgba(largest.pixel(x, y));
            red = red || (c.alpha() == 255 && c.red() > 180 && c.green() < 80 && c.blue() < 80);
        }
    }
    EXPECT_TRUE(red);
    const QImage byName(itemProperty(item, "AttentionIconName").toString());
    EXPECT_EQ(byName.convertToFormat(QImage::Format_ARGB32),
              largest.convertToFormat(QImage::Format_ARGB32));
    // The normal icon stays what it was, for when the attention ends.
    EXPECT_EQ(itemProperty(item, "IconName").toString(), item.iconName());

    host_->clearSignals();
    item.setNeedsAttention(false);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !host_->signalsNamed("NewStatus").isEmpty(); }));
    EXPECT_EQ(host_->signalsNamed("NewStatus")[0].arguments(), QVariantList{"Active"});
    EXPECT_EQ(itemProperty(item, "Status").toString(), "Active");
}

TEST_F(SniStatusItemTest, RegistersAgainWhenTheWatcherRestarts) {
    startWatcher();
    SniStatusItem item(kBundleIdentifier);
    ASSERT_TRUE(registered(item));
    watcher_.stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !host_->hasOwner(snitest::kWatcherService); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return item.watcherPresent() == false; }));
    startWatcher();
    EXPECT_TRUE(registered(item));
}

TEST_F(SniStatusItemTest, ItemsInTurnShareTheProgramsConnection) {
    startWatcher();
    QString firstName;
    {
        SniStatusItem item(kBundleIdentifier);
        ASSERT_TRUE(registered(item));
        EXPECT_EQ(item.serviceName(), QDBusConnection::sessionBus().baseService());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !item.wellKnownName().isEmpty(); }));
        firstName = item.wellKnownName();
    }
    // The connection stays; the item's paths and name go back to it.
    EXPECT_TRUE(QDBusConnection::sessionBus().isConnected());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !host_->hasOwner(firstName); }));
    SniStatusItem next(kBundleIdentifier);
    ASSERT_TRUE(registered(next));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !next.wellKnownName().isEmpty(); }));
    EXPECT_NE(next.wellKnownName(), firstName);
    EXPECT_EQ(itemProperty(next, "Id").toString(), kBundleIdentifier);
}

TEST_F(SniStatusItemTest, WatcherAppearingLaterTakesOver) {
    DesktopStatusItem desktopItem(kBundleIdentifier);
    const SniStatusItem& item = *desktopItem.statusNotifierItem();
    ASSERT_TRUE(testsupport::waitUntil([&] { return item.watcherPresent().has_value(); }));
    // Offscreen there is no tray either: nothing to show yet, and the program goes on.
    EXPECT_EQ(desktopItem.backend(), DesktopStatusItem::Backend::None);
    startWatcher();
    EXPECT_TRUE(registered(item));
    EXPECT_EQ(desktopItem.backend(), DesktopStatusItem::Backend::StatusNotifier);
}

TEST(SniWithoutBusTest, NoSessionBusLeavesAnItemThatDoesNothing) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus");
    {
        DesktopStatusItem desktopItem(kBundleIdentifier);
        EXPECT_FALSE(desktopItem.statusNotifierItem()->isConnected());
        EXPECT_EQ(desktopItem.backend(), DesktopStatusItem::Backend::None);
        QMenu menu;
        desktopItem.setMenu(&menu);
        desktopItem.setTitle(QStringLiteral("203.0.113.7"));
        desktopItem.setImage(BundleImage());
        desktopItem.setToolTip(QStringLiteral("x"));
        desktopItem.performClick();
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

}  // namespace
