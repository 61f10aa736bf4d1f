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

QString buildDir() {
    return qEnvironmentVariable("TARNWICK_BUILD_DIR");
}

// Debian's machine-readable copyright file, naming the project's licence for every file.
void expectCopyright(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.value(0),
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    const qsizetype files = lines.indexOf("Files: *");
    ASSERT_GE(files, 0) << "no stanza for every file";
    EXPECT_TRUE(lines.mid(files).contains("License: GPL-3.0-or-later"));
    EXPECT_TRUE(lines.contains(" version 3 can be found in \"/usr/share/common-licenses/GPL-3\"."));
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
          kBundle + QStringLiteral("/Contents/Resources/Blank.png"),
          QStringLiteral("share/icons/hicolor/scalable/apps/org.tarnwick.Tarnwick.svg"),
          QStringLiteral("share/dbus-1/interfaces/org.tarnwick.Tarnwick1.xml")}) {
        EXPECT_TRUE(QFileInfo(at(file)).isFile()) << qPrintable(file);
    }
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
}

TEST(Install, PutsTheBundleTheLinkAndTheDesktopFilesInTheirPlaces) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    runChecked(QStringLiteral("cmake"), {QStringLiteral("--install"), buildDir(),
                                         QStringLiteral("--prefix"), prefix.path()});
    expectInstalledTree(prefix.path());
}

bool isPackageInstalled() {
    const testsupport::CommandResult status = runCommand(
        QStringLiteral("dpkg-query"),
        {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("tarnwick")});
    return status.exitCode == 0 && status.output.contains("install ok installed");
}

qint64 busOwnerPid(const QString& name) {
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
    return pid.isValid() ? pid.value() : 0;
}

TEST(DebianPackage, BuildsInstallsWithAptAndTheInstalledProgramStarts) {
    ASSERT_EQ(::geteuid(), 0u) << "installing a package needs root";
    ASSERT_FALSE(isPackageInstalled())
        << "a tarnwick package is installed on this machine already; this test installs and "
           "removes its own, so remove that one first";
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    runChecked(
        QStringLiteral("cpack"),
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
         buildDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out.path()});
    const QStringList debs =
        QDir(out.path()).entryList({QStringLiteral("tarnwick_*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << qPrintable(QDir(out.path()).entryList().join(u' '));

    const QByteArray depends =
        runChecked(QStringLiteral("dpkg-deb"),
                   {QStringLiteral("-f"), out.filePath(debs.first()), QStringLiteral("Depends")});
    EXPECT_TRUE(depends.contains("libqt6widgets6")) << depends.constData();
    EXPECT_TRUE(depends.contains("qt6-qpa-plugins")) << depends.constData();
    // Through the fetch program: the main program links no libcurl.
    EXPECT_TRUE(depends.contains("libcurl4")) << depends.constData();

    // Installed as a user would, and removed again whatever happens below (it was not there).
    struct Removal {
        ~Removal() {
            runCommand(QStringLiteral("dpkg"),
                       {QStringLiteral("--purge"), QStringLiteral("tarnwick")});
        }
    } removal;
    QProcess apt;
    apt.setWorkingDirectory(out.path());
    apt.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    apt.setProcessEnvironment(environment);
    apt.start(
        QStringLiteral("apt-get"),
        {QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=300"), QStringLiteral("install"),
         QStringLiteral("-y"), QStringLiteral("./") + debs.first()});
    ASSERT_TRUE(apt.waitForFinished(600000)) << apt.readAll().constData();
    const QByteArray aptOutput = apt.readAll();
    ASSERT_EQ(apt.exitCode(), 0) << aptOutput.constData();
    ASSERT_TRUE(isPackageInstalled());
    expectInstalledTree(QStringLiteral("/usr"));

    // The installed program starts: it takes its name on a private session bus. In a network
    // namespace of its own, so that its address lookup goes nowhere.
    QString why;
    ASSERT_TRUE(testsupport::enterNewNetworkNamespace(&why)) << qPrintable(why);
    QTemporaryDir home;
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
    const bool started = testsupport::waitUntil(
        [&] { return busOwnerPid(name) != 0 || tarnwick.state() == QProcess::NotRunning; },
        std::chrono::seconds(30));
    EXPECT_TRUE(started && busOwnerPid(name) == tarnwick.processId())
        << "tarnwick did not take its name; exit code " << tarnwick.exitCode();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(tarnwick.processId())).symLinkTarget(),
              QStringLiteral("/usr/") + kBundle + QStringLiteral("/Contents/bin/tarnwick"));
    ::kill(static_cast<pid_t>(tarnwick.processId()), SIGTERM);
    if (!tarnwick.waitForFinished(30000)) {
        tarnwick.kill();
        tarnwick.waitForFinished(5000);
    }
}

}  // namespace
