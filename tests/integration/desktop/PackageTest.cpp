// SPDX-License-Identifier: GPL-3.0-or-later
// What `cmake --install` and the Debian package put on a machine, and that the installed
// program starts.
#include "tests/support/Commands.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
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
    // Paths are given relative to the prefix and without a leading slash, which is added here;
    // with /usr, bin/tarnwick becomes /usr/bin/tarnwick.
    const auto at = [&prefix](const QString& path) { return prefix + u'/' + path; };
    for (const QString& executable :
         {kBundle + QStringLiteral("/Contents/bin/tarnwick"),
          kBundle + QStringLiteral("/Contents/libexec/tarnwick-fetch"),
          kLauncher + QStringLiteral("/Contents/bin/tarnwick-launcher")}) {
        // This is false for a missing file as well, so existence needs no check of its own.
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
          QStringLiteral("share/dbus-1/interfaces/org.tarnwick.Tarnwick1.xml")}) {
        EXPECT_TRUE(QFileInfo(at(file)).isFile()) << qPrintable(file);
    }
    // The status-area icon under the name the item gives hosts, in each size it offers.
    for (const int size : {16, 22, 24, 32, 48}) {
        // Both places in the pattern take the same argument: 16 gives
        // share/icons/hicolor/16x16/apps/tarnwick.png.
        const QString file =
            QStringLiteral("share/icons/hicolor/%1x%1/apps/tarnwick.png").arg(size);
        // An image that is missing or cannot be decoded loads as a null image of size 0 by 0, so
        // one comparison covers presence, format and dimensions.
        EXPECT_EQ(QImage(at(file)).size(), QSize(size, size)) << qPrintable(file);
    }
    // A relative link, so that the tree stays whole wherever it is put.
    const QFileInfo link(at(QStringLiteral("bin/tarnwick")));
    EXPECT_TRUE(link.isSymLink());
    // canonicalFilePath is empty when the program does not exist, so a link that leads nowhere
    // fails here.
    EXPECT_EQ(
        QFile::symLinkTarget(link.filePath()),
        QFileInfo(at(kBundle + QStringLiteral("/Contents/bin/tarnwick"))).canonicalFilePath());
    // QFile::symLinkTarget gives an absolute path even for a relative link, so the text stored in
    // the link has to be read with std::filesystem.
    const std::filesystem::path target =
        std::filesystem::read_symlink(QFile::encodeName(link.filePath()).toStdString());
    EXPECT_TRUE(target.is_relative()) << target;

    const testsupport::CommandResult desktop =
        runCommand(QStringLiteral("desktop-file-validate"),
                   {at(QStringLiteral("share/applications/org.tarnwick.Tarnwick.desktop"))});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.constData();
    // With --no-net the addresses in the metadata are not contacted, so the result does not depend
    // on a connection.
    const testsupport::CommandResult metainfo =
        runCommand(QStringLiteral("appstreamcli"),
                   {QStringLiteral("validate"), QStringLiteral("--no-net"),
                    at(QStringLiteral("share/metainfo/org.tarnwick.Tarnwick.metainfo.xml"))});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.constData();
    // A file can be valid and still name another licence, which is why its text is looked at as
    // well.
    QFile metainfoFile(at(QStringLiteral("share/metainfo/org.tarnwick.Tarnwick.metainfo.xml")));
    ASSERT_TRUE(metainfoFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        metainfoFile.readAll().contains("<project_license>GPL-3.0-or-later</project_license>"));
    // A failed ASSERT inside one of these three helpers does not keep the next from running.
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

// dpkg-query fails for a package it does not know. A package that was removed but left its
// configuration behind is still known, with a status such as "deinstall ok config-files", so the
// exit code alone would not do.
bool isPackageInstalled() {
    const testsupport::CommandResult status = runCommand(
        QStringLiteral("dpkg-query"),
        {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("tarnwick")});
    return status.exitCode == 0 && status.output.contains("install ok installed");
}

// Returns 0 when nobody owns the name, as the bus then answers with an error. sessionBus()
// connects on its first use and keeps that connection for the process, so the private bus must be
// running before the first call.
qint64 busOwnerPid(const QString& name) {
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
    return pid.isValid() ? pid.value() : 0;
}

// The steps depend on their order. The package is built and inspected before the machine is
// changed, the removal guard exists before apt-get runs, and the program starts last, on a bus and
// in a home of its own.
TEST(DebianPackage, BuildsInstallsWithAptAndTheInstalledProgramStarts) {
    ASSERT_EQ(::geteuid(), 0u) << "installing a package needs root";
    // This has to come before the guard below is created, because the guard purges whatever
    // tarnwick package it finds.
    ASSERT_FALSE(isPackageInstalled())
        << "a tarnwick package is installed on this machine already; this test installs and "
           "removes its own, so remove that one first";
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // -B sends the result to the temporary directory, so the search that follows sees this run's
    // package and not an older one in the build tree.
    runChecked(
        QStringLiteral("cpack"),
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
         buildDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out.path()});
    const QStringList debs =
        QDir(out.path()).entryList({QStringLiteral("tarnwick_*.deb")}, QDir::Files);
    // Besides catching a second package, this makes debs.first() valid below; first() must not be
    // called on an empty list.
    ASSERT_EQ(debs.size(), 1) << qPrintable(QDir(out.path()).entryList().join(u' '));

    const QByteArray depends =
        runChecked(QStringLiteral("dpkg-deb"),
                   {QStringLiteral("-f"), out.filePath(debs.first()), QStringLiteral("Depends")});
    EXPECT_TRUE(depends.contains("libqt6widgets6")) << depends.constData();
    // Qt loads its platform plugins at run time and does not link them, so a scan of linked
    // libraries does not reveal this dependency.
    EXPECT_TRUE(depends.contains("qt6-qpa-plugins")) << depends.constData();
    // Through the fetch program: the main program links no libcurl.
    EXPECT_TRUE(depends.contains("libcurl4")) << depends.constData();
    const QByteArray contents =
        runChecked(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), out.filePath(debs.first())});
    // The listing has one entry to a line with the path at its end. The leading space and the
    // closing line break pin the whole path, so a longer path that contains this one does not
    // match.
    for (const char* file : {" ./usr/share/man/man1/tarnwick.1.gz\n",
                             " ./usr/share/bash-completion/completions/tarnwick\n"}) {
        EXPECT_TRUE(contents.contains(file)) << file << " is not in the package:\n"
                                             << contents.constData();
    }

    // Installed as a user would, and removed again whatever happens below (it was not there).
    struct Removal {
        // Runs on every return from the test, a failed ASSERT included, and ignores the result
        // because there may be nothing to purge. Locals declared further down are destroyed first,
        // so the program's process and its bus are gone before the package is.
        ~Removal() {
            runCommand(QStringLiteral("dpkg"),
                       {QStringLiteral("--purge"), QStringLiteral("tarnwick")});
        }
    } removal;
    QProcess apt;
    // Goes together with the "./" in the arguments: apt-get takes a name with a slash for a file
    // and one without for a package in its sources.
    apt.setWorkingDirectory(out.path());
    apt.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps debconf from asking questions that nobody would answer. The value is added to a copy
    // of the current environment because setProcessEnvironment replaces all of it.
    environment.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    apt.setProcessEnvironment(environment);
    // The option makes apt-get wait up to 300 seconds for the dpkg lock if another run holds it,
    // which still fits in the 600 seconds allowed for the whole command.
    apt.start(
        QStringLiteral("apt-get"),
        {QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=300"), QStringLiteral("install"),
         QStringLiteral("-y"), QStringLiteral("./") + debs.first()});
    ASSERT_TRUE(apt.waitForFinished(600000)) << apt.readAll().constData();
    // Kept in a variable because readAll() empties the buffer.
    const QByteArray aptOutput = apt.readAll();
    ASSERT_EQ(apt.exitCode(), 0) << aptOutput.constData();
    ASSERT_TRUE(isPackageInstalled());
    expectInstalledTree(QStringLiteral("/usr"));

    // The installed program starts: it takes its name on a private session bus. In a network
    // namespace of its own, so that its address lookup goes nowhere.
    QString why;
    // Comes after apt-get, which may have to download dependencies, and before the program starts,
    // since a child process inherits its parent's namespace.
    ASSERT_TRUE(testsupport::enterNewNetworkNamespace(&why)) << qPrintable(why);
    QTemporaryDir home;
    // These three are set in the test's own process, so that what it starts from here on inherits
    // them and uses the temporary directory in place of the real home.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    testsupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
    QProcess tarnwick;
    tarnwick.setProcessChannelMode(QProcess::ForwardedChannels);
    tarnwick.start(QStringLiteral("tarnwick"), {});
    ASSERT_TRUE(tarnwick.waitForStarted()) << qPrintable(tarnwick.errorString());
    const QString name = QStringLiteral("org.tarnwick.Tarnwick");
    // The wait also ends when the program stops, so an early exit does not use up the full 30
    // seconds.
    const bool started = testsupport::waitUntil(
        [&] { return busOwnerPid(name) != 0 || tarnwick.state() == QProcess::NotRunning; },
        std::chrono::seconds(30));
    EXPECT_TRUE(started && busOwnerPid(name) == tarnwick.processId())
        << "tarnwick did not take its name; exit code " << tarnwick.exitCode();
    // /proc/PID/exe names the binary after links are resolved. The program was started by name
    // through PATH, yet the path expected here is the one inside the bundle.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(tarnwick.processId())).symLinkTarget(),
              QStringLiteral("/usr/") + kBundle + QStringLiteral("/Contents/bin/tarnwick"));
    ::kill(static_cast<pid_t>(tarnwick.processId()), SIGTERM);
    // SIGTERM leaves the program 30 seconds to end by itself. After that it is killed, so that it
    // does not outlive the test and the removal of its package.
    if (!tarnwick.waitForFinished(30000)) {
        tarnwick.kill();
        tarnwick.waitForFinished(5000);
    }
}

}  // namespace
