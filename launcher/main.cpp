// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuildConfig.h"
#include "launcher/AppDelegate.h"
#include "platform/linux/session/BusWorkspace.h"
#include "platform/linux/session/ReplaceableBusName.h"
#include "platform/linux/session/TerminationSignals.h"
#include "platform/linux/system/InfoPlistBundle.h"
#include "platform/linux/system/XdgEnvironment.h"

#include <QCoreApplication>
#include <QTimer>

// The login launcher: owns its identifier on the session bus (the main application takes a
// running launcher for "launch at login is on"), opens the main application if it is not
// running, then idles until it is stopped.
int main(int argc, char* argv[]) {
    ignoreRelativeXdgPaths();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-launcher"));
    quitOnTerminationSignals(application);

    ReplaceableBusName name(QString::fromLatin1(buildconfig::kLauncherBundleIdentifier));
    if (name.claim() == ReplaceableBusName::Result::Refused) {
        // Another launcher holds the name and will not hand it over: it does this job already.
        return 0;
    }
    // A newer launcher took the name over; it does the job from now on.
    QObject::connect(&name, &ReplaceableBusName::lost, &application, &QCoreApplication::quit);

    BusWorkspace workspace;
    InfoPlistBundle ownBundle(
        InfoPlistBundle::bundlePathOfExecutable(QCoreApplication::applicationFilePath()));
    tarnwicklauncher::AppDelegate delegate(workspace, ownBundle);
    QTimer::singleShot(0, &delegate, &tarnwicklauncher::AppDelegate::start);

    return QCoreApplication::exec();
}
