// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/PointerSeen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

// QtGui's entry for pointer input that does not come from the window system (QtTest's mouse
// events use it); exported under Qt's public symbol version since Qt 6.0.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

void notePointerPosition(QWidget* popup) {
    if (!popup) {
        return;
    }
    popup->winId();
    QWindow* window = popup->windowHandle();
    if (!window) {
        return;
    }
    // A hidden menu ignores the move; Qt keeps its place.
    const QPoint pointer = QCursor::pos(window->screen());
    qt_handleMouseEvent(window, window->mapFromGlobal(QPointF(pointer)), QPointF(pointer),
                        Qt::NoButton, Qt::NoButton, QEvent::MouseMove,
                        QGuiApplication::queryKeyboardModifiers(), 0);
}
