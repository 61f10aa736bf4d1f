// SPDX-License-Identifier: GPL-3.0-or-later
// Every marshalled type survives a trip across the bus and back unchanged.
#include "platform/linux/sni/IconPixmaps.h"
#include "tests/integration/sni/SniTestSupport.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QImage>

namespace {

using snitest::HostConnection;

// Sends back what it is given; lives on its own connection.
class Echo : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tarnwick.Test.Echo")
public slots:
    // Each slot names a concrete type, so one call decodes the argument and encodes the result.
    // The slot names are also the D-Bus method names that the tests pass to roundTrip() as
    // strings.
    IconPixmapList Pixmaps(const IconPixmapList& value) { return value; }
    SniToolTip ToolTip(const SniToolTip& value) { return value; }
    DBusMenuLayoutItem Layout(const DBusMenuLayoutItem& value) { return value; }
    DBusMenuItemList Items(const DBusMenuItemList& value) { return value; }
    DBusMenuItemKeysList Keys(const DBusMenuItemKeysList& value) { return value; }
    DBusMenuEventList Events(const DBusMenuEventList& value) { return value; }
};

// Calls go out on host_ and are answered on server_. With two connections the values really cross
// the bus, where Qt could deliver a call from a connection to itself locally.
class SniTypesTest : public snitest::PrivateBusTest {
protected:
    void SetUp() override {
        // The base must run first: it starts the private bus that server_ connects to and
        // registers the types before any is marshalled.
        PrivateBusTest::SetUp();
        server_ = std::make_unique<HostConnection>();
        // The slots are not marked scriptable, so they are exported only because ExportAllSlots is
        // given.
        ASSERT_TRUE(server_->bus().registerObject(QStringLiteral("/echo"), &echo_,
                                                  QDBusConnection::ExportAllSlots));
    }

    // T needs a default constructor, a registered D-Bus signature and a >> operator. A reply
    // without arguments returns a default T, so the caller's own comparisons still run.
    template <typename T>
    T roundTrip(const char* method, const T& value) {
        const QDBusMessage reply =
            host_->call(server_->bus().baseService(), QStringLiteral("/echo"),
                        QStringLiteral("org.tarnwick.Test.Echo"), QString::fromLatin1(method),
                        {QVariant::fromValue(value)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        T back{};
        if (!reply.arguments().isEmpty()) {
            reply.arguments().constFirst().value<QDBusArgument>() >> back;
        }
        return back;
    }

    // Members are destroyed in reverse order, so server_ closes its connection before the object
    // it exports goes away. Both go before the base's bus_.
    Echo echo_;
    std::unique_ptr<HostConnection> server_;
};

// A round trip would also pass if writer and reader shared the same mistake, so the wire
// signatures are pinned as text. Layout children are "av" because a D-Bus signature cannot contain
// itself.
TEST_F(SniTypesTest, SignaturesAreTheProtocols) {
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<IconPixmapList>()), "a(iiay)");
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<SniToolTip>()), "(sa(iiay)ss)");
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<DBusMenuLayoutItem>()),
                 "(ia{sv}av)");
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<DBusMenuItemList>()),
                 "a(ia{sv})");
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<DBusMenuItemKeysList>()),
                 "a(ias)");
    EXPECT_STREQ(QDBusMetaType::typeToSignature(QMetaType::fromType<DBusMenuEventList>()),
                 "a(isvu)");
}

TEST_F(SniTypesTest, PixmapsAndToolTipRoundTrip) {
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    // 2 x 1 pixels of 4 bytes make 8; the second entry covers an empty pixmap.
    const IconPixmapList pixmaps{{2, 1, QByteArray("\xff\x00\x80\x10\x7f\x01\x02\x03", 8)},
                                 {0, 0, {}}};
    EXPECT_EQ(roundTrip("Pixmaps", pixmaps), pixmaps);
    const SniToolTip toolTip{QStringLiteral("tarnwick"), pixmaps, QStringLiteral("Tarnwick"),
                             QStringLiteral("203.0.113.7\nLeeds")};
    EXPECT_EQ(roundTrip("ToolTip", toolTip), toolTip);
}

TEST_F(SniTypesTest, MenuTypesRoundTrip) {
    // Three levels deep: root 0 holds 4 and 7, and 7 holds 9. Item 9 comes back only if reading a
    // child also reads that child's children.
    DBusMenuLayoutItem root{
        0, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}, {}};
    root.children.append({4, {{QStringLiteral("label"), QStringLiteral("a_b")}}, {}});
    root.children.append(
        {7, {{QStringLiteral("visible"), false}}, {{9, {{QStringLiteral("enabled"), false}}, {}}}});
    const DBusMenuLayoutItem back = roundTrip("Layout", root);
    ASSERT_EQ(back.children.size(), 2);
    EXPECT_EQ(back.id, 0);
    EXPECT_EQ(back.properties.value(QStringLiteral("children-display")).toString(), "submenu");
    EXPECT_EQ(back.children[0].id, 4);
    EXPECT_EQ(back.children[0].properties.value(QStringLiteral("label")).toString(), "a_b");
    ASSERT_EQ(back.children[1].children.size(), 1);
    EXPECT_EQ(back.children[1].children[0].id, 9);
    EXPECT_FALSE(back.children[1].children[0].properties.value(QStringLiteral("enabled")).toBool());

    // The second item has no properties, so an empty map has to survive without shifting what
    // follows it.
    const DBusMenuItemList items =
        roundTrip("Items", DBusMenuItemList{{3, {{QStringLiteral("visible"), true}}}, {5, {}}});
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, 3);
    // unwrap() accepts the value both as a plain bool and still inside a D-Bus variant.
    EXPECT_TRUE(snitest::unwrap(items[0].properties.value(QStringLiteral("visible"))).toBool());
    EXPECT_EQ(items[1].id, 5);

    const DBusMenuItemKeysList keys = roundTrip(
        "Keys", DBusMenuItemKeysList{{6, {QStringLiteral("icon-data"), QStringLiteral("label")}}});
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].id, 6);
    EXPECT_EQ(keys[0].properties,
              QStringList({QStringLiteral("icon-data"), QStringLiteral("label")}));

    // The two payloads differ in type, a string and an integer, since the data field is a variant.
    // The timestamps are unsigned to match the "u" in the signature.
    const DBusMenuEventList events = roundTrip(
        "Events", DBusMenuEventList{{0, QStringLiteral("opened"), QDBusVariant(QString()), 42u},
                                    {8, QStringLiteral("clicked"), QDBusVariant(0), 0u}});
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].eventId, "opened");
    EXPECT_EQ(events[0].timestamp, 42u);
    EXPECT_EQ(events[1].id, 8);
    EXPECT_EQ(events[1].data.variant().toInt(), 0);
}

// qRgba takes red, green, blue, alpha, while the bytes must start with alpha: the first pixel
// becomes ff 11 22 33. A little-endian machine holds that pixel in memory as 33 22 11 ff, so a raw
// copy would fail here.
TEST(IconPixmapTest, PixelsAreArgbInNetworkByteOrder) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0xff));
    image.setPixel(1, 0, qRgba(0x00, 0x00, 0x00, 0x00));
    const IconPixmap pixmap = toIconPixmap(image);
    EXPECT_EQ(pixmap.width, 2);
    EXPECT_EQ(pixmap.height, 1);
    EXPECT_EQ(pixmap.bytes, QByteArray("\xff\x11\x22\x33\x00\x00\x00\x00", 8));
    EXPECT_EQ(fromIconPixmap(pixmap).pixel(0, 0), qRgba(0x11, 0x22, 0x33, 0xff));
    // A 3 x 3 image needs 36 bytes. With only 5 the result must be a null image, not a read past
    // the end of the data.
    EXPECT_TRUE(fromIconPixmap({3, 3, QByteArray(5, '\0')}).isNull());
}

}  // namespace

#include "SniTypesTest.moc"
