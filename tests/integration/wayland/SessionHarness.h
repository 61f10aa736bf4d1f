// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/integration/wayland/Compositor.h"
#include "tests/support/SessionBus.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace waylandtest {

// The address the test's network namespace gives the program's one interface.
inline const QString kAddress = QStringLiteral("192.0.2.10");

// The whole program in a session of the test's own: a network namespace whose one interface
// holds kAddress (and no route out, so no lookup leaves it), a private session bus with a
// StatusNotifierWatcher, and a compositor. The program is clicked through its exported menu,
// as a panel would.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void startCompositor(Compositor::Kind kind);
    // Starts the built program with the compositor's variables (plus extra ones).
    void startProgram(const QProcessEnvironment& extra = {});

    // The Qt platform plugin the program loaded: "xcb" or "wayland".
    QString qtPlatformPlugin() const;
    // Clicks the menu line of the address; fails the test when it is not there.
    void clickAddressLine(const QString& address = kAddress);
    // What wl-paste reads from the compositor's clipboard (empty when it reads nothing).
    QByteArray pasted();
    // Waits until wl-paste reads the text.
    bool waitForPasted(const QByteArray& text);
    // Does the program still answer for its menu?
    bool menuAnswers();

    std::unique_ptr<Compositor> compositor_;
    std::unique_ptr<QProcess> program_;
    QByteArray programOutput();

private:
    struct MenuLine {
        int id = -1;
        QString label;
    };
    QString itemService();
    QList<MenuLine> menuLines(const QString& service, QString* error);

    testsupport::PrivateSessionBus bus_;
    std::unique_ptr<QProcess> watcher_;
    QTemporaryDir home_;
    QByteArray output_;
    QString menuService_;
    QString menuPath_;
};

}  // namespace waylandtest
