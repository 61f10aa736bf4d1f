// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Qt knows where the pointer is only from the pointer events it has had. A menu popped up
// before the program had any (for a call over the bus, not a click on one of its windows) takes
// that unknown place for where the pointer stood when it opened, and Qt 6.8 closes such a menu
// on its first press instead of choosing the line. Tells Qt where the pointer is now, as a
// pointer move over the popup's own (still hidden) window; call it just before the popup.
void notePointerPosition(QWidget* popup);
