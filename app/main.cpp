// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuildConfig.h"
#include "app/AppDelegate.h"
#include "app/LookupServiceSetup.h"
#include "app/MainInterface.h"
#include "app/ProgramWindows.h"
#include "app/Translations.h"
#include "commandline/CommandLineOptions.h"
#include "commandline/RunCommand.h"
#include "platform/linux/HeadlessPlatform.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/dbusapi/BusRunningInstance.h"
#include "platform/linux/session/ClosedOutput.h"
#include "platform/linux/session/DescriptorOutput.h"
#include "platform/linux/session/SingleInstance.h"
#include "platform/linux/session/TerminationSignals.h"
#include "platform/linux/system/GraphicalSession.h"
#include "platform/linux/system/XdgEnvironment.h"
#include "platform/linux/wayland/QtPlatformChoice.h"

#include <QApplication>

#include <cstdio>

namespace {

void setApplicationNames() {
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(buildconfig::kShortVersion));
}

QList<LookupService> lookupServices() {
    return lookupServicesForRun(QUrl(QString::fromLatin1(buildconfig::kLookupUrl)),
                                tarnwickConfigPath(QStringLiteral("services.json")));
}

// A command in a terminal or a bar: no display, no status item; it prints and ends.
int runCommandLine(int argc, char* argv[], bool outputClosed) {
    QCoreApplication application(argc, argv);
    setApplicationNames();
    installTranslations(application);
    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments());
    if (!parsed.options) {
        return reportUsageError(parsed.error);
    }
    // What it printed would go nowhere: the command did not do what was asked.
    if (outputClosed) {
        return reportClosedOutput();
    }
    // Ctrl+C, or a bar that ends --watch or just goes: the fetch programs go with it.
    quitOnTerminationSignals(application);
    quitWhenOutputCloses(application);
    HeadlessPlatform platform;
    BusRunningInstance instance;
    DescriptorOutput output;
    return runCommand(*parsed.options, platform.platform(), instance, lookupServices(), output);
}

}  // namespace

int main(int argc, char* argv[]) {
    // First: Qt's own descriptors must not take the number of a closed standard one.
    const bool outputClosed = reserveClosedStandardDescriptors();
    ignoreRelativeXdgPaths();
    if (argc > 1) {
        return runCommandLine(argc, argv, outputClosed);
    }
    if (const std::optional<QString> missing =
            missingDisplay(QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*missing));
        return 1;
    }
    // On Wayland with Xwayland beside it, Qt runs on X11: there the clipboard and the keys work
    // without focus on more desktops (README, "Wayland").
    const bool platformChosen = chooseQtPlatformForSession();
    std::optional<DisplayFailureGuard> displayFailure(std::in_place);
    QApplication application(argc, argv);
    displayFailure.reset();
    // A logout or Ctrl+C ends the program as "Quit Tarnwick" does, with the same clean-up.
    quitOnTerminationSignals(application);
    if (platformChosen) {
        forgetQtPlatformChoice();
    }
    setApplicationNames();
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QApplication::setDesktopFileName(QString::fromLatin1(buildconfig::kBundleIdentifier));
    // A status-area program: closing its preferences window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any text is made: the menu's fixed items take theirs once.
    installTranslations(application);

    // One instance per session; without a session bus there is no telling, so it runs. The
    // answer is not waited for: start-up goes on, and the status item shows only once it is in.
    SingleInstance instance(QString::fromLatin1(buildconfig::kBundleIdentifier));
    instance.claim();

    LinuxPlatform linuxPlatform(&instance);
    // Dialogs of their own (the updater's) carry the program's icon as its windows do.
    QApplication::setWindowIcon(programIcon(linuxPlatform.platform().mainBundle));
    MainInterface mainInterface(linuxPlatform.platform(), lookupServices());
    mainInterface.load();
    QObject::connect(&instance, &SingleInstance::settled, &mainInterface.delegate(),
                     [&mainInterface](BusNameClaim claim) {
                         if (claim == BusNameClaim::Taken) {
                             std::printf("tarnwick: already running in this session\n");
                             std::fflush(stdout);
                             QCoreApplication::exit(0);
                             return;
                         }
                         mainInterface.delegate().start();
                     });

    return QApplication::exec();
}
