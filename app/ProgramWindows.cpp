// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramWindows.h"

#include "BuildConfig.h"
#include "platform/Bundle.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

QIcon programIcon(const Bundle* bundle) {
    QIcon pictures;
    if (bundle) {
        const BundleImage image = bundle->imageNamed(QStringLiteral("Icon"));
        for (const QString& file : image.files()) {
            pictures.addFile(file);
        }
    }
    return QIcon::fromTheme(QString::fromLatin1(buildconfig::kBundleIdentifier), pictures);
}

void prepareProgramWindow(QWidget& window, const QIcon& icon) {
    window.setWindowIcon(icon);
    auto* close = new QAction(&window);
    close->setObjectName(QStringLiteral("closeWindowAction"));
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape)};
    // The platform's close keys: Ctrl+W, and Ctrl+F4 on some desktops.
    keys.append(QKeySequence::keyBindings(QKeySequence::Close));
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W))) {
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
    }
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
    window.addAction(close);
}
