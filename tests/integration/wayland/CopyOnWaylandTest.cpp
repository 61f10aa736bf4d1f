// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing an address line in the exported menu puts the bare address on a Wayland session's
// clipboard, read back with wl-paste, on real compositors.
#include "tests/integration/wayland/SessionHarness.h"
#include "tests/support/Wait.h"

#include <QRegularExpression>

namespace waylandtest {
namespace {

QProcessEnvironment variables(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : pairs) {
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    return environment;
}

using CopyOnWaylandTest = SessionTest;

TEST_F(CopyOnWaylandTest, SwayQtOnWaylandServesThroughDataControlUntilAnotherClientCopies) {
    ASSERT_NO_FATAL_FAILURE(startCompositor(Compositor::Kind::Sway));
    ASSERT_NO_FATAL_FAILURE(startProgram(variables({{"QT_QPA_PLATFORM", "wayland"}})));
    ASSERT_EQ(qtPlatformPlugin(), QStringLiteral("wayland"));

    // Twice: the first copy's source is cancelled by the second and must leave that one
    // serving.
    ASSERT_NO_FATAL_FAILURE(clickAddressLine());
    ASSERT_NO_FATAL_FAILURE(clickAddressLine());
    ASSERT_TRUE(waitForPasted(kAddress.toUtf8()));
    // Served again for every paste, not once.
    EXPECT_EQ(pasted(), kAddress.toUtf8());

    // Another client takes the clipboard: our source is cancelled and goes.
    QProcess otherCopy;
    QProcessEnvironment otherEnvironment;
    otherEnvironment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    otherEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                            qEnvironmentVariable("TMPDIR", "/tmp"));
    otherEnvironment.insert(QStringLiteral("WAYLAND_DISPLAY"), compositor_->waylandSocket());
    otherCopy.setProcessEnvironment(otherEnvironment);
    otherCopy.start(QStringLiteral("wl-copy"),
                    {QStringLiteral("--foreground"), QStringLiteral("copied elsewhere")});
    ASSERT_TRUE(waitForPasted("copied elsewhere"));

    // A new choice takes it back, and the other client's source is cancelled in turn.
    ASSERT_NO_FATAL_FAILURE(clickAddressLine());
    EXPECT_TRUE(waitForPasted(kAddress.toUtf8()));
    EXPECT_TRUE(otherCopy.waitForFinished(10000 * testsupport::timeoutScale()));
    stopProcess(otherCopy);
    EXPECT_EQ(program_->state(), QProcess::Running) << programOutput().constData();
}

TEST_F(CopyOnWaylandTest, SwayQtOnXcbStillCopiesThroughDataControl) {
    ASSERT_NO_FATAL_FAILURE(startCompositor(Compositor::Kind::SwayWithXwayland));
    // Nothing chosen: with both displays the program starts Qt on xcb.
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_EQ(qtPlatformPlugin(), QStringLiteral("xcb"));

    ASSERT_NO_FATAL_FAILURE(clickAddressLine());
    EXPECT_TRUE(waitForPasted(kAddress.toUtf8()));
}

TEST_F(CopyOnWaylandTest, MutterQtOnXcbCopiesThroughTheBridgedX11Clipboard) {
    ASSERT_NO_FATAL_FAILURE(startCompositor(Compositor::Kind::MutterNested));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_EQ(qtPlatformPlugin(), QStringLiteral("xcb"));

    ASSERT_NO_FATAL_FAILURE(clickAddressLine());
    EXPECT_TRUE(waitForPasted(kAddress.toUtf8()));
}

// Flaky: nested mutter does not always give the new window focus, and the copy waits for it.
// Kept for running by hand (--gtest_also_run_disabled_tests) until the focus is made certain.
TEST_F(CopyOnWaylandTest, DISABLED_MutterQtOnWaylandCopiesThroughTheAddressWindowOnceFocused) {
    ASSERT_NO_FATAL_FAILURE(startCompositor(Compositor::Kind::MutterNested));
    ASSERT_NO_FATAL_FAILURE(startProgram(variables({{"QT_QPA_PLATFORM", "wayland"}})));
    ASSERT_EQ(qtPlatformPlugin(), QStringLiteral("wayland"));

    ASSERT_NO_FATAL_FAILURE(clickAddressLine());
    EXPECT_TRUE(waitForPasted(kAddress.toUtf8()));
}

TEST_F(CopyOnWaylandTest, WestonWithoutASeatShowsTheAddressWindowAndCarriesOn) {
    ASSERT_NO_FATAL_FAILURE(startCompositor(Compositor::Kind::WestonHeadless));
    // The protocol log shows what the program asks of the compositor.
    ASSERT_NO_FATAL_FAILURE(
        startProgram(variables({{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DEBUG", "client"}})));

    ASSERT_NO_FATAL_FAILURE(clickAddressLine());
    // A toplevel titled with the address, which the compositor configures and the program
    // then draws. libwayland 1.23 (Debian 13) writes objects as interface#id and names the
    // queue, where 1.21 (Debian 12) wrote interface@id.
    const QRegularExpression shown(
        QStringLiteral(
            R"(xdg_toplevel[@#]\d+\.set_title\("%1[^"]*"\)[\s\S]*->\s*xdg_surface[@#]\d+\.ack_configure)")
            .arg(QRegularExpression::escape(kAddress)));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return shown.match(QString::fromUtf8(programOutput())).hasMatch(); },
        std::chrono::seconds(20)))
        << "no window titled " << qPrintable(kAddress) << "; the program's log ends:\n"
        << programOutput().right(4000).constData();

    // A second copy and the menu afterwards: still running, still answering.
    ASSERT_NO_FATAL_FAILURE(clickAddressLine());
    testsupport::serveEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(program_->state(), QProcess::Running);
    EXPECT_TRUE(menuAnswers());
}

}  // namespace
}  // namespace waylandtest
