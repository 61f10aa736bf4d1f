// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void installTranslations(QCoreApplication& application, const QLocale& locale) {
    // Built into the program (translations/), so they load wherever the program lies.
    auto* own = new QTranslator(&application);
    if (own->load(locale, QStringLiteral("tarnwick"), QStringLiteral("_"),
                  QStringLiteral(":/translations"))) {
        QCoreApplication::installTranslator(own);
    } else {
        delete own;
        return;
    }
    // The standard buttons of Qt's dialogs, from the system's Qt translations when installed.
    auto* qt = new QTranslator(&application);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
    } else {
        delete qt;
    }
}
