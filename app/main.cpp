// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuildConfig.h"
#include "app/AppDelegate.h"
#include "app/LookupServiceSetup.h"
#include "app/MainInterface.h"
#include "app/Translations.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/session/SingleInstance.h"
#include "platform/linux/session/TerminationSignals.h"
#include "platform/linux/system/GraphicalSession.h"
#include "platform/linux/system/XdgEnvironment.h"
#include "platform/linux/wayland/QtPlatformChoice.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    ignoreRelativeXdgPaths();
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
    QApplication::setApplicationName(QStringLiteral("tarnwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QApplication::setDesktopFileName(QString::fromLatin1(buildconfig::kBundleIdentifier));
    QApplication::setApplicationVersion(QString::fromLatin1(buildconfig::kShortVersion));
    // A status-area program: closing its preferences window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any text is made: the menu's fixed items take theirs once.
    installTranslations(application);

    // One instance per session; without a session bus there is no telling, so it runs. The
    // answer is not waited for: start-up goes on, and the status item shows only once it is in.
    SingleInstance instance(QString::fromLatin1(buildconfig::kBundleIdentifier));
    instance.claim();

    LinuxPlatform linuxPlatform(&instance);
    MainInterface mainInterface(
        linuxPlatform.platform(),
        lookupServicesForRun(QUrl(QString::fromLatin1(buildconfig::kLookupUrl)),
                             tarnwickConfigPath(QStringLiteral("services.json"))));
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
