#include "BuildConfig.h"
#include "app/AppDelegate.h"
#include "app/MainInterface.h"
#include "app/MainStoryboard.h"
#include "app/Storyboard.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QApplication::setDesktopFileName(QString::fromLatin1(buildconfig::kBundleIdentifier));
    QApplication::setApplicationVersion(QString::fromLatin1(buildconfig::kShortVersion));
    // A status-area program: closing its preferences window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    LinuxPlatform linuxPlatform;
    Storyboard mainStoryboard(QStringLiteral("Main"), linuxPlatform.platform());
    registerMainStoryboardControllers(mainStoryboard);

    MainInterface mainInterface(linuxPlatform.platform(), mainStoryboard,
                                QUrl(QString::fromLatin1(buildconfig::kLookupUrl)));
    mainInterface.load();
    QTimer::singleShot(0, &mainInterface.delegate(), &AppDelegate::applicationDidFinishLaunching);

    return QApplication::exec();
}
