/*
 * Deletes its window on destruction; the QPointer turns null if the window went first, so it is
 * neither deleted twice nor shown when gone.
 */
#include "app/WindowController.h"

WindowController::WindowController(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {}

WindowController::~WindowController() {
    delete window_;
}

void WindowController::showWindow(QObject* /*sender*/) {
    if (window_) {
        window_->show();
    }
}
