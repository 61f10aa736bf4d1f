// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramProbe.h"

#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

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

QList<QRect> drawnMenuLines(const QRect& menu) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("menu.png"));
    const QString crop = QStringLiteral("%1x%2+%3+%4")
                             .arg(menu.width())
                             .arg(menu.height())
                             .arg(menu.x())
                             .arg(menu.y());
    testsupport::runCommand(QStringLiteral("import"),
                            {"-window", "root", "-crop", crop, "+repage", file});
    const QImage image(file);
    if (image.isNull()) {
        return {};
    }
    // The frame is left out; the background is the commonest colour inside it.
    constexpr int kFrame = 3;
    QHash<QRgb, int> counts;
    for (int y = kFrame; y < image.height() - kFrame; ++y) {
        for (int x = kFrame; x < image.width() - kFrame; ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const auto inked = [&](int y) {
        for (int x = kFrame; x < image.width() - kFrame; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background)) +
                    qAbs(qBlue(p) - qBlue(background)) >
                60) {
                return true;
            }
        }
        return false;
    };
    QList<QRect> lines;
    int top = -1;
    for (int y = kFrame; y <= image.height() - kFrame; ++y) {
        const bool ink = y < image.height() - kFrame && inked(y);
        if (ink && top < 0) {
            top = y;
        } else if (!ink && top >= 0) {
            // A separator is a rule of a pixel or two.
            if (y - top > 3) {
                lines.append(
                    QRect(menu.x() + kFrame, menu.y() + top, menu.width() - 2 * kFrame, y - top));
            }
            top = -1;
        }
    }
    return lines;
}

int drawnLineIndex(const DBusMenuLayoutItem& root, const QString& label) {
    int index = 0;
    for (const DBusMenuLayoutItem& child : root.children) {
        const QVariantMap& p = child.properties;
        if (p.value(QStringLiteral("visible"), true).toBool() == false ||
            p.value(QStringLiteral("type")).toString() == QLatin1String("separator")) {
            continue;
        }
        if (p.value(QStringLiteral("label")).toString() == label) {
            return index;
        }
        ++index;
    }
    return -1;
}

}  // namespace e2e
