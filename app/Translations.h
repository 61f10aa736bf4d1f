// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

class QCoreApplication;

// Installs the program's translation for the locale's languages, in the order the user prefers
// them (English needs none), and Qt's own where the system has it. A language without a
// translation leaves the English texts.
void installTranslations(QCoreApplication& application, const QLocale& locale = QLocale());
