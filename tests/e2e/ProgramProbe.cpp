// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramProbe.h"

#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

namespace e2e {

QString waitForRegisteredItem(snitest::HostConnection& host, const QProcess& program) {
    // Items register under their connection's unique name: the one the program's process owns.
    QString found;
    testsupport::waitUntil(
        [&] {
            for (const QString& entry : host.registeredItems()) {
                const QString name = entry.section(QLatin1Char('/'), 0, 0);
                const QDBusMessage reply = host.call(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"),
                    QStringLiteral("GetConnectionUnixProcessID"), {name});
                if (reply.type() == QDBusMessage::ReplyMessage &&
                    reply.arguments().value(0).toLongLong() == program.processId()) {
                    found = name;
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(20));
    return found;
}

QString nameOwner(snitest::HostConnection& host, const QString& name) {
    const QDBusMessage reply =
        host.call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"), {name});
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                      : QString();
}

MenuLine findLine(const DBusMenuLayoutItem& root, const QString& label) {
    for (const DBusMenuLayoutItem& child : root.children) {
        const QVariantMap& p = child.properties;
        if (p.value(QStringLiteral("label")).toString() == label) {
            return {true, child.id,
                    p.contains(QStringLiteral("visible")) &&
                        !p.value(QStringLiteral("visible")).toBool(),
                    !p.contains(QStringLiteral("enabled")) ||
                        p.value(QStringLiteral("enabled")).toBool()};
        }
    }
    return {};
}

QString clipboard() {
    const testsupport::CommandResult result =
        testsupport::runCommand(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    return result.exitCode == 0 ? QString::fromUtf8(result.output) : QString();
}

bool trayManagerPresent() {
    // The tray's own window shows once it is ready to embed icons.
    const testsupport::CommandResult result =
        testsupport::runCommand(QStringLiteral("xwininfo"), {"-root", "-tree"});
    return result.exitCode == 0 && result.output.contains("trayer");
}

std::optional<QRect> visibleWindowOfClass(const QString& windowClass) {
    const testsupport::CommandResult search = testsupport::runCommand(
        QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", windowClass});
    const QString window =
        QString::fromUtf8(search.output).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (search.exitCode != 0 || window.isEmpty()) {
        return std::nullopt;
    }
    const testsupport::CommandResult geometry = testsupport::runCommand(
        QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window});
    QHash<QString, int> values;
    for (const QByteArray& line : geometry.output.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) {
            values.insert(QString::fromUtf8(line.left(eq)), line.mid(eq + 1).toInt());
        }
    }
    if (geometry.exitCode != 0 || !values.contains(QStringLiteral("WIDTH"))) {
        return std::nullopt;
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

}  // namespace e2e
