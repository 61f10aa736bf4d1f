// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

class Bundle;
class QWidget;

// The program's icon: the one the desktop entry names, from the icon theme where it is
// installed, else the pictures in the bundle (a program run from its build folder).
QIcon programIcon(const Bundle* bundle);

// What each of the program's own windows has: its icon, and Escape and the desktop's close key
// (Ctrl+W) closing it as its title bar's button does.
void prepareProgramWindow(QWidget& window, const QIcon& icon);
