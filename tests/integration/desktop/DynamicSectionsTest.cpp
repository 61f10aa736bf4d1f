// SPDX-License-Identifier: GPL-3.0-or-later
// The libraries each built program loads, as the dynamic loader resolves them (ldd): the
// resident programs carry no network or TLS stack, and the launcher, which idles all session,
// no GUI either. The network stack lives in the fetch program alone, which carries no Qt.
#include "tests/support/Commands.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

struct Program {
    const char* name;
    const char* path;  // below the build directory
    // Sonames (without their version) that must be loaded: proof that the list was read.
    QStringList needed;
    QStringList forbidden;
};

// No network or TLS stack, whichever library would bring it.
const QStringList kNoNetworkStack = {QStringLiteral("libcurl"), QStringLiteral("libcurl-gnutls"),
                                     QStringLiteral("libssl"), QStringLiteral("libcrypto"),
                                     QStringLiteral("libgnutls")};

void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

// The soname of every library ldd lists, without its ".so..." part ("libQt6Core"); nothing
// when ldd fails. A library the loader cannot find fails the test: it would hide its own.
std::optional<QStringList> loadedLibraries(const QString& executable) {
    const testsupport::CommandResult ldd =
        testsupport::runCommand(QStringLiteral("ldd"), {executable});
    if (ldd.exitCode != 0) {
        ADD_FAILURE() << "ldd " << executable.toStdString() << ":\n" << ldd.output.toStdString();
        return std::nullopt;
    }
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*(\S+?)\.so(?:\.\S*)?\s+(?:=>\s+(\S+(?: found)?))?)"));
    QStringList libraries;
    for (const QString& text : QString::fromLocal8Bit(ldd.output).split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        EXPECT_NE(match.captured(2), QStringLiteral("not found")) << text.toStdString();
        libraries.append(QFileInfo(match.captured(1)).fileName());
    }
    return libraries;
}

class DynamicSectionsTest : public ::testing::TestWithParam<Program> {};

TEST_P(DynamicSectionsTest, LoadsNoForbiddenLibrary) {
    const Program& program = GetParam();
    const QString executable =
        qEnvironmentVariable("TARNWICK_BUILD_DIR") + u'/' + QString::fromLatin1(program.path);
    ASSERT_TRUE(QFileInfo(executable).isExecutable()) << executable.toStdString();
    const std::optional<QStringList> libraries = loadedLibraries(executable);
    ASSERT_TRUE(libraries);
    for (const QString& library : program.needed) {
        EXPECT_TRUE(libraries->contains(library))
            << library.toStdString() << " not in " << libraries->join(u' ').toStdString();
    }
    for (const QString& library : program.forbidden) {
        EXPECT_FALSE(libraries->contains(library)) << library.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DynamicSectionsTest,
    ::testing::Values(
        Program{"Tarnwick",
                "Tarnwick.app/Contents/bin/tarnwick",
                {QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6DBus")},
                kNoNetworkStack},
        Program{"TarnwickLauncher",
                "Tarnwick.app/Contents/Library/LoginItems/TarnwickLauncher.app/Contents/bin/"
                "tarnwick-launcher",
                {QStringLiteral("libQt6Core"), QStringLiteral("libQt6DBus")},
                kNoNetworkStack +
                    QStringList{QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6Gui")}},
        Program{"FetchProgram",
                "Tarnwick.app/Contents/libexec/tarnwick-fetch",
                {QStringLiteral("libcurl")},
                {QStringLiteral("libQt6Core"), QStringLiteral("libQt6Gui"),
                 QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6DBus")}}),
    [](const ::testing::TestParamInfo<Program>& test) { return std::string(test.param.name); });

}  // namespace
