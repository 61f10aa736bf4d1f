// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for a program on QtCore and QtDBus: owns a name on the session bus and idles, as
// the login launcher does. Measured side by side with the launcher.
#include <QCoreApplication>
#include <QDBusConnection>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QDBusConnection::sessionBus().registerService(QStringLiteral("org.tarnwick.BenchBaseline"));
    return QCoreApplication::exec();
}
