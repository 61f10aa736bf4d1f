// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever path the program lives at: the Exec value written for it reads back as exactly the
// command that runs it, on a line of its own in the autostart entry, or the path is refused
// because a desktop entry cannot carry it. Whatever Exec value a file holds: the reader gives
// arguments or nothing, and what it gives is written and read back unchanged.
//
// Input: the whole of it is a path (as UTF-8, and as the file system's bytes through
// QFile::decodeName), an argument list (split at NUL bytes) and an Exec value as found in a
// file.
#include "fuzz/FuzzInput.h"
#include "platform/linux/autostart/DesktopEntryExec.h"
#include "platform/linux/autostart/XdgAutostartLoginItems.h"

#include <QFile>

#include <algorithm>

namespace {

using desktopexec::execValue;
using desktopexec::parseExecValue;

// What a desktop entry can hold as it stands or through a string escape.
bool representable(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\n' || c == u'\t' || c == u'\r' || (c.unicode() >= 0x20 && c != u'\x7f');
    });
}

bool representable(const QStringList& arguments) {
    return std::all_of(arguments.cbegin(), arguments.cend(),
                       [](const QString& a) { return representable(a); });
}

// A value that stands on one line and does not start with a blank a reader would strip.
bool isOneLine(const QString& value) {
    const bool control = std::any_of(value.cbegin(), value.cend(),
                                     [](QChar c) { return c.unicode() < 0x20 || c == u'\x7f'; });
    return !control && !value.startsWith(u' ');
}

void checkRoundTrip(const QStringList& arguments) {
    const std::optional<QString> value = execValue(arguments);
    FUZZ_CHECK(value.has_value() == (!arguments.isEmpty() && representable(arguments)));
    if (!value) {
        return;
    }
    FUZZ_CHECK(isOneLine(*value));
    const std::optional<QStringList> parsed = parseExecValue(*value);
    if (parsed != arguments) {
        std::fprintf(stderr, "written: %s\n", qPrintable(*value));
    }
    FUZZ_CHECK(parsed == arguments);
}

// The autostart entry: its lines as written, one Exec line among them, which runs the path.
void checkEntry(const QString& path) {
    const QStringList command = XdgAutostartLoginItems::launchCommand(path);
    FUZZ_CHECK(!command.isEmpty() && command.constLast() == path);
    const std::optional<QByteArray> text = XdgAutostartLoginItems::entryText(path);
    FUZZ_CHECK(text.has_value() == representable(path));
    if (!text) {
        return;
    }
    const QStringList lines = QString::fromUtf8(*text).split(u'\n');
    // Nine lines, each ended by a newline.
    FUZZ_CHECK(lines.size() == 10 && lines.constLast().isEmpty());
    QStringList execLines;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Exec="))) {
            execLines.append(line.mid(5));
        }
        FUZZ_CHECK(!line.contains(u'\r'));
    }
    FUZZ_CHECK(execLines.size() == 1);
    FUZZ_CHECK(parseExecValue(execLines.constFirst()) == command);
}

void checkPath(const QString& path) {
    checkRoundTrip({path});
    checkEntry(path);
}

// A value found in a file: arguments or nothing; what comes out goes back in unchanged.
void checkValue(const QString& value) {
    const std::optional<QStringList> arguments = parseExecValue(value);
    if (!arguments) {
        return;
    }
    FUZZ_CHECK(!arguments->isEmpty());
    if (representable(*arguments)) {
        checkRoundTrip(*arguments);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    checkPath(text);
    checkPath(QFile::decodeName(bytes));

    QStringList arguments;
    for (const QByteArray& part : bytes.split('\0')) {
        arguments.append(QString::fromUtf8(part));
    }
    checkRoundTrip(arguments);

    checkValue(text);
    return 0;
}
