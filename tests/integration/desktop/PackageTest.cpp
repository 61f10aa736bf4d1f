// SPDX-License-Identifier: GPL-3.0-or-later
// What `cmake --install` and the Debian package put on a machine, and that the packaged program
// works in a minimal root of its release.
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/LookupDouble.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>

#include <signal.h>
#include <unistd.h>

namespace {

using testsupport::runChecked;
using testsupport::runCommand;

const QString kBundle = QStringLiteral("lib/tarnwick/Tarnwick.app");
const QString kLauncher =
    QStringLiteral("lib/tarnwick/Tarnwick.app/Contents/Library/LoginItems/TarnwickLauncher.app");

// Read at run time from the environment. An unset variable gives an empty string, and cpack would
// then be pointed at /CPackConfig.cmake in the root directory.
QString buildDir() {
    return qEnvironmentVariable("TARNWICK_BUILD_DIR");
}

// Debian's machine-readable copyright file, naming the project's licence for every file.
void expectCopyright(const QString& path) {
    // A failed ASSERT in a helper like this one returns from the helper alone; the calling test
    // carries on with its next check.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.value(0),
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    // indexOf compares whole lines and gives -1 when there is no match. That has to stop here,
    // because mid(-1) below would search the file from its start.
    const qsizetype files = lines.indexOf("Files: *");
    ASSERT_GE(files, 0) << "no stanza for every file";
    // Searching from the stanza's own line onwards keeps a licence line further up from being
    // taken for this one.
    EXPECT_TRUE(lines.mid(files).contains("License: GPL-3.0-or-later"));
    EXPECT_TRUE(lines.contains(" version 3 can be found in \"/usr/share/common-licenses/GPL-3\"."));
}

// The manual page, compressed as Debian wants it (gzip -9n: no name, no time), renders without
// a warning and gives mandb its one-line description.
void expectManPage(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    // A gzip file starts with two magic bytes, the method, a flag byte and a four-byte time, so
    // eight bytes cover all that is checked here.
    const QByteArray header = file.read(8);
    ASSERT_EQ(header.size(), 8);
    // 1f 8b is the gzip magic and 08 the deflate method.
    EXPECT_TRUE(header.startsWith("\x1f\x8b\x08")) << "not gzip";
    // Bit 3 of the flag byte, 0x08, says that a file name follows the fixed header.
    EXPECT_EQ(header[3] & 0x08, 0) << "the original name is stored";
    // Bytes 4 to 7 hold the modification time, and four zeros mean that none is recorded. A stored
    // time would make otherwise equal builds differ.
    EXPECT_EQ(header.mid(4, 4), QByteArray(4, '\0')) << "a time is stored";

    // The page in the source tree is the reference: the installed one must unpack to exactly the
    // same bytes, so an outdated or altered copy fails.
    QFile source(QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/packaging/tarnwick.1"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(runChecked(QStringLiteral("gzip"), {QStringLiteral("-dc"), path}), source.readAll());
    // Only the warnings reach the output; the page goes to /dev/null.
    const testsupport::CommandResult warnings = runCommand(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l \"$1\" 2>&1 >/dev/null"),
         QStringLiteral("bash"), path});
    // The order of the redirections above matters: standard error first joins the captured output,
    // and only then does standard output go to /dev/null. The other way round both would be
    // discarded and the check of the output could not fail. The exit code is checked apart from
    // it, since man can warn and still exit with 0.
    EXPECT_EQ(warnings.exitCode, 0);
    EXPECT_EQ(warnings.output, QByteArray()) << warnings.output.constData();
    // lexgrog reads the NAME section as mandb does and puts the path it was given in front of its
    // answer, hence the path in the expected text.
    EXPECT_EQ(
        runChecked(QStringLiteral("lexgrog"), {path}),
        path.toUtf8() + ": \"tarnwick - show the machine's local and external IP addresses\"\n");
}

// bash-completion finds the completion below the prefix's share/ on the command's first use,
// and it completes.
void expectBashCompletion(const QString& prefix) {
    // The user directory points nowhere so that a personal completion is not picked up instead,
    // and XDG_DATA_DIRS leads the loader to the prefix. The two bash options keep startup files
    // from changing the shell first.
    const testsupport::CommandResult loaded = runCommand(
        QStringLiteral("env"),
        {QStringLiteral("BASH_COMPLETION_USER_DIR=/nonexistent"),
         QStringLiteral("XDG_DATA_DIRS=") + prefix + QStringLiteral("/share"),
         QStringLiteral("bash"), QStringLiteral("--norc"), QStringLiteral("--noprofile"),
         QStringLiteral("-c"),
         QStringLiteral("source /usr/share/bash-completion/bash_completion || exit 1\n"
                        "_completion_loader tarnwick; complete -p tarnwick\n"
                        "COMP_WORDS=(tarnwick --watch --format ''); COMP_CWORD=3; _tarnwick\n"
                        "echo \"${COMPREPLY[*]}\"")});
    EXPECT_EQ(loaded.exitCode, 0) << loaded.output.constData();
    // The first line is the registration as complete -p prints it. The second holds the candidates
    // for word 3, counted from 0: after tarnwick, --watch and --format that is the empty word, so
    // the names of the formats are offered.
    EXPECT_EQ(loaded.output, "complete -F _tarnwick tarnwick\ntext json waybar\n");
}

// The installed tree below a prefix holds every piece, and its desktop files validate.
void expectInstalledTree(const QString& prefix) {
    const auto at = [&prefix](const QString& path) { return prefix + u'/' + path; };
    for (const QString& executable :
         {kBundle + QStringLiteral("/Contents/bin/tarnwick"),
          kBundle + QStringLiteral("/Contents/libexec/tarnwick-fetch"),
          kLauncher + QStringLiteral("/Contents/bin/tarnwick-launcher")}) {
        EXPECT_TRUE(QFileInfo(at(executable)).isExecutable()) << qPrintable(executable);
    }
    for (const QString& file :
         {kBundle + QStringLiteral("/Contents/Info.plist"),
          kBundle + QStringLiteral("/Contents/Resources/Icon.svg"),
          kLauncher + QStringLiteral("/Contents/Info.plist"),
          kBundle + QStringLiteral("/Contents/Resources/Icon-template-48.png"),
          kBundle + QStringLiteral("/Contents/Resources/AttentionIcon-48.png"),
          kBundle + QStringLiteral("/Contents/Resources/Blank.png"),
          QStringLiteral("share/icons/hicolor/scalable/apps/org.tarnwick.Tarnwick.svg"),
          QStringLiteral("share/icons/hicolor/scalable/apps/tarnwick.svg"),
          QStringLiteral("share/icons/hicolor/scalable/apps/tarnwick-symbolic.svg"),
          QStringLiteral("share/icons/hicolor/symbolic/apps/tarnwick-symbolic.svg"),
          QStringLiteral("share/dbus-1/interfaces/org.tarnwick.Tarnwick1.xml")}) {
        EXPECT_TRUE(QFileInfo(at(file)).isFile()) << qPrintable(file);
    }
#ifdef TARNWICK_TEST_PLASMA_WIDGET
    // The Plasma widget of the release's Plasma, and its texts.
    for (const QString& file :
         {QStringLiteral("share/plasma/plasmoids/org.tarnwick.address/metadata.json"),
          QStringLiteral("share/plasma/plasmoids/org.tarnwick.address/contents/ui/main.qml"),
          QStringLiteral("share/locale/de/LC_MESSAGES/plasma_applet_org.tarnwick.address.mo"),
          QStringLiteral("share/locale/fr/LC_MESSAGES/plasma_applet_org.tarnwick.address.mo")}) {
        EXPECT_TRUE(QFileInfo(at(file)).isFile()) << qPrintable(file);
    }
#endif
    // The status-area icon under the name the item gives hosts, in each size it offers.
    for (const int size : {16, 22, 24, 32, 48}) {
        const QString file =
            QStringLiteral("share/icons/hicolor/%1x%1/apps/tarnwick.png").arg(size);
        EXPECT_EQ(QImage(at(file)).size(), QSize(size, size)) << qPrintable(file);
    }
    // A relative link, so that the tree stays whole wherever it is put.
    const QFileInfo link(at(QStringLiteral("bin/tarnwick")));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(
        QFile::symLinkTarget(link.filePath()),
        QFileInfo(at(kBundle + QStringLiteral("/Contents/bin/tarnwick"))).canonicalFilePath());
    const std::filesystem::path target =
        std::filesystem::read_symlink(QFile::encodeName(link.filePath()).toStdString());
    EXPECT_TRUE(target.is_relative()) << target;

    const testsupport::CommandResult desktop =
        runCommand(QStringLiteral("desktop-file-validate"),
                   {at(QStringLiteral("share/applications/org.tarnwick.Tarnwick.desktop"))});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.constData();
    const testsupport::CommandResult metainfo =
        runCommand(QStringLiteral("appstreamcli"),
                   {QStringLiteral("validate"), QStringLiteral("--no-net"),
                    at(QStringLiteral("share/metainfo/org.tarnwick.Tarnwick.metainfo.xml"))});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.constData();
    QFile metainfoFile(at(QStringLiteral("share/metainfo/org.tarnwick.Tarnwick.metainfo.xml")));
    ASSERT_TRUE(metainfoFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        metainfoFile.readAll().contains("<project_license>GPL-3.0-or-later</project_license>"));
    expectCopyright(at(QStringLiteral("share/doc/tarnwick/copyright")));
    expectManPage(at(QStringLiteral("share/man/man1/tarnwick.1.gz")));
    expectBashCompletion(prefix);
}

// --prefix replaces the configured prefix for this one run, so the tree goes into a temporary
// directory that is deleted at the end of the test. Unlike the package test, this one does not ask
// for root.
TEST(Install, PutsTheBundleTheLinkAndTheDesktopFilesInTheirPlaces) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    runChecked(QStringLiteral("cmake"), {QStringLiteral("--install"), buildDir(),
                                         QStringLiteral("--prefix"), prefix.path()});
    expectInstalledTree(prefix.path());
}

struct LongRun {
    int exitCode = -1;
    QByteArray output;
};

// A command that may take minutes (debootstrap, apt), its output merged.
LongRun runLong(const QString& program, const QStringList& arguments,
                std::chrono::seconds limit = std::chrono::seconds(900)) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(static_cast<int>(limit.count()) * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        return {-1,
                process.readAll() + "\n(ended after " + QByteArray::number(limit.count()) + " s)"};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll()};
}

QString debianRoot() {
    return QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/scripts/debian-root");
}

// The release this runs on, by codename: the package is built for it and installed into a
// minimal root of it.
QString releaseCodename() {
    QFile file(QStringLiteral("/etc/os-release"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VERSION_CODENAME=")) {
            return QString::fromUtf8(line.mid(17)).remove(u'"');
        }
    }
    return {};
}

bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The package that scripts/package made (scripts/test makes it and names it here).
QString packageUnderTest() {
    return qEnvironmentVariable("TARNWICK_TEST_DEB");
}

TEST(DebianPackage, IsLintianCleanAndCarriesItsRunTimeDependencies) {
    const QString deb = packageUnderTest();
    if (deb.isEmpty()) {
        ASSERT_FALSE(qEnvironmentVariableIsSet("CI")) << "TARNWICK_TEST_DEB is not set";
        GTEST_SKIP() << "TARNWICK_TEST_DEB names no package: scripts/test builds one with "
                        "scripts/package and names it";
    }
    const QByteArray depends = runChecked(QStringLiteral("dpkg-deb"),
                                          {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    // libqt6widgets6 on Debian 12, libqt6core6t64 and friends on Debian 13: dpkg-shlibdeps
    // names the release's own packages.
    for (const char* package : {"libqt6widgets6", "libqt6core6", "libcurl4", "qt6-qpa-plugins",
                                "qt6-wayland", "ca-certificates"}) {
        EXPECT_TRUE(depends.contains(package)) << package << " is not in " << depends.constData();
    }
    const QByteArray contents = runChecked(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    for (const char* file : {" ./usr/share/man/man1/tarnwick.1.gz\n",
                             " ./usr/share/bash-completion/completions/tarnwick\n",
                             " ./usr/share/doc/tarnwick/changelog.Debian.gz\n",
                             " ./usr/share/doc/tarnwick/copyright\n"}) {
        EXPECT_TRUE(contents.contains(file)) << file << " is not in the package:\n"
                                             << contents.constData();
    }
    if (releaseCodename() == QLatin1String("bookworm")) {
        // Plasma 5's widget with its Qt 5 plugin and texts; the plugin's Qt 5 libraries come
        // with plasmashell and are no dependency of the package.
        for (const char* file :
             {" ./usr/share/plasma/plasmoids/org.tarnwick.address/metadata.json\n",
              " ./usr/share/plasma/plasmoids/org.tarnwick.address/contents/ui/main.qml\n",
              "/qt5/qml/org/tarnwick/address/libtarnwickaddressplugin.so\n",
              "/qt5/qml/org/tarnwick/address/qmldir\n",
              " ./usr/share/locale/de/LC_MESSAGES/plasma_applet_org.tarnwick.address.mo\n",
              " ./usr/share/locale/fr/LC_MESSAGES/plasma_applet_org.tarnwick.address.mo\n"}) {
            EXPECT_TRUE(contents.contains(file)) << file << " is not in the package:\n"
                                                 << contents.constData();
        }
        EXPECT_FALSE(depends.contains("libqt5")) << depends.constData();
    }
    // The programs are stripped; their symbols are in the dbgsym package beside it.
    QTemporaryDir unpacked;
    ASSERT_TRUE(unpacked.isValid());
    runChecked(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked.path()});
    const QString bundle = unpacked.filePath(QStringLiteral("usr/") + kBundle);
    QStringList programs = {bundle + QStringLiteral("/Contents/bin/tarnwick"),
                            bundle + QStringLiteral("/Contents/libexec/tarnwick-fetch"),
                            unpacked.filePath(QStringLiteral("usr/") + kLauncher) +
                                QStringLiteral("/Contents/bin/tarnwick-launcher")};
    if (releaseCodename() == QLatin1String("bookworm")) {
        programs.append(unpacked.filePath(
            QStringLiteral("usr/lib/x86_64-linux-gnu/qt5/qml/org/tarnwick/address/"
                           "libtarnwickaddressplugin.so")));
    }
    for (const QString& program : programs) {
        const QByteArray sections = runChecked(
            QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), program});
        EXPECT_FALSE(sections.contains(".debug_info")) << qPrintable(program) << " is not stripped";
        EXPECT_FALSE(sections.contains(".symtab")) << qPrintable(program) << " is not stripped";
    }
    const QFileInfo debInfo(deb);
    EXPECT_FALSE(QDir(debInfo.path())
                     .entryList({QStringLiteral("tarnwick-dbgsym_*.ddeb")}, QDir::Files)
                     .isEmpty())
        << "no debug symbols package beside " << qPrintable(deb);

    // Errors and warnings fail; lintian's own notes about running as root do not.
    const LongRun lintian = runLong(QStringLiteral("lintian"), {deb}, std::chrono::seconds(300));
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output.constData();
    for (const QByteArray& line : lintian.output.split('\n')) {
        EXPECT_FALSE(line.startsWith("E: ") || line.startsWith("W: ")) << line.constData();
    }
}

// Every name scripts/bootstrap installs on a release is one that release's archive has, and apt
// can install them all together: asked in a minimal root of each release, as apt sees it there.
TEST(Bootstrap, EveryPackageItNamesResolvesOnEachRelease) {
    ASSERT_EQ(::geteuid(), 0u) << "minimal roots are made and entered as root";
    const QString cache = qEnvironmentVariable("TARNWICK_ROOT_CACHE", "/var/cache/tarnwick");
    for (const QString& release : {QStringLiteral("bookworm"), QStringLiteral("trixie")}) {
        SCOPED_TRACE(release.toStdString());
        const QString root = cache + QStringLiteral("/roots/") + release;
        const LongRun made = runLong(debianRoot(), {QStringLiteral("make"), release, root});
        ASSERT_EQ(made.exitCode, 0) << made.output.constData();
        const LongRun resolved =
            runLong(debianRoot(),
                    {QStringLiteral("run"), root, QStringLiteral("--bind"),
                     QStringLiteral(TARNWICK_TEST_SOURCE_DIR ":/mnt/src"), QStringLiteral("--"),
                     QStringLiteral("/mnt/src/scripts/bootstrap"), QStringLiteral("--simulate")});
        EXPECT_EQ(resolved.exitCode, 0) << resolved.output.constData();
        EXPECT_TRUE(resolved.output.contains("bootstrap: " + release.toUtf8() + ": all "))
            << resolved.output.constData();
    }
}

// The package of this release, installed with apt into a minimal root of the same release
// (debootstrap's minbase, nothing else), as a user without recommended packages would have it;
// the installed program then looks the address up through the system's CA store and registers
// its item with a watcher.
TEST(DebianPackage, InstallsIntoAMinimalRootLooksUpAndRegistersItsItem) {
    ASSERT_EQ(::geteuid(), 0u) << "a root of its own, made and entered, needs root";
    const QString deb = packageUnderTest();
    if (deb.isEmpty()) {
        ASSERT_FALSE(qEnvironmentVariableIsSet("CI")) << "TARNWICK_TEST_DEB is not set";
        GTEST_SKIP() << "TARNWICK_TEST_DEB names no package: scripts/test builds one with "
                        "scripts/package and names it";
    }
    const QString release = releaseCodename();
    ASSERT_FALSE(release.isEmpty()) << "/etc/os-release names no codename";
    const QString cache = qEnvironmentVariable("TARNWICK_ROOT_CACHE", "/var/cache/tarnwick");

    // A pristine minimal root is kept between runs; each run installs into a copy of it.
    const QString pristine = cache + QStringLiteral("/roots/") + release;
    const LongRun made = runLong(debianRoot(), {QStringLiteral("make"), release, pristine});
    ASSERT_EQ(made.exitCode, 0) << made.output.constData();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString root = work.filePath(QStringLiteral("root"));
    const LongRun copied = runLong(QStringLiteral("cp"), {QStringLiteral("-a"), pristine, root});
    ASSERT_EQ(copied.exitCode, 0) << copied.output.constData();

    const QString archives = cache + QStringLiteral("/apt/") + release;
    QDir().mkpath(archives);
    const QFileInfo debInfo(deb);
    const LongRun installed = runLong(
        debianRoot(),
        {QStringLiteral("run"), root, QStringLiteral("--bind"),
         debInfo.absolutePath() + QStringLiteral(":/mnt/package"), QStringLiteral("--bind"),
         archives + QStringLiteral(":/var/cache/apt/archives"), QStringLiteral("--setenv"),
         QStringLiteral("DEBIAN_FRONTEND=noninteractive"), QStringLiteral("--"),
         QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("apt-get update -q && apt-get install -y -q --no-install-recommends "
                        "/mnt/package/") +
             debInfo.fileName()});
    ASSERT_EQ(installed.exitCode, 0) << installed.output.right(6000).constData();
    // Nothing recommended came along, so the dependencies alone carry the program.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/usr/bin/dbus-launch")));
    expectInstalledTree(root + QStringLiteral("/usr"));

    // From here on, a network of the test's own: the lookup service is the double on loopback.
    e2e::DesktopHarness harness;
    QString why;
    ASSERT_TRUE(harness.enterNetwork(&why)) << qPrintable(why);
    ASSERT_TRUE(harness.startDisplay(&why)) << qPrintable(why);
    ASSERT_TRUE(harness.startBus(&why)) << qPrintable(why);
    registerSniTypes();
    snitest::HostConnection host;
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(host, &why)) << qPrintable(why);
    e2e::LookupDouble lookup(harness);
    ASSERT_TRUE(lookup.start(&why)) << qPrintable(why);
    lookup.setReply(R"({"ip": "198.51.100.23", "organisation": "Example Networks",
                        "city": "Leeds", "country": "United Kingdom"})");

    // The root's own files say where the service is and that its CA is trusted; the installed
    // ca-certificates makes the store from them.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/etc/hosts"),
                          readFile(harness.path(QStringLiteral("lookup/hosts")))));
    ASSERT_TRUE(
        writeFile(root + QStringLiteral("/usr/local/share/ca-certificates/tarnwick-test.crt"),
                  readFile(harness.path(QStringLiteral("lookup/ca.pem")))));
    ASSERT_TRUE(
        writeFile(root + QStringLiteral("/root/.config/tarnwick/services.json"),
                  readFile(harness.path(QStringLiteral("home/.config/tarnwick/services.json")))));
    const QString busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(busAddress.startsWith(QStringLiteral("unix:path="))) << qPrintable(busAddress);
    const QString busFolder = QFileInfo(busAddress.mid(10).section(u',', 0, 0)).absolutePath();

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(harness.path(QStringLiteral("installed.log")));
    program.start(
        debianRoot(),
        {QStringLiteral("run"), root, QStringLiteral("--bind"), busFolder + u':' + busFolder,
         QStringLiteral("--setenv"), QStringLiteral("DISPLAY=") + harness.display(),
         QStringLiteral("--setenv"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + busAddress,
         QStringLiteral("--setenv"), QStringLiteral("XDG_RUNTIME_DIR=/run/user/0"),
         QStringLiteral("--setenv"), QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("--"),
         QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("update-ca-certificates >/dev/null && mkdir -p -m 700 /run/user/0 && "
                        "exec tarnwick")});
    ASSERT_TRUE(program.waitForStarted()) << qPrintable(program.errorString());
    // Ended by PID whatever happens below: the root's every process goes with it.
    struct Ending {
        QProcess& process;
        ~Ending() {
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
            if (!process.waitForFinished(30000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    } ending{program};

    const auto installedLog = [&] {
        return readFile(harness.path(QStringLiteral("installed.log"))).right(4000);
    };
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !host.registeredItems().isEmpty() || program.state() != QProcess::Running; },
        std::chrono::seconds(60)))
        << installedLog().constData();
    EXPECT_EQ(host.registeredItems().size(), 1) << installedLog().constData();
    const auto externalAddress = [&] {
        return host
            .tryProperty(
                QStringLiteral("org.tarnwick.Tarnwick"), QStringLiteral("/org/tarnwick/Tarnwick"),
                QStringLiteral("org.tarnwick.Tarnwick1"), QStringLiteral("ExternalAddress"))
            .value_or(QVariant())
            .toString();
    };
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return externalAddress() == QStringLiteral("198.51.100.23"); },
                               std::chrono::seconds(60)))
        << "the installed program showed \"" << qPrintable(externalAddress()) << "\"\n"
        << installedLog().constData();
    EXPECT_GE(lookup.requests(), 1);
}

}  // namespace
