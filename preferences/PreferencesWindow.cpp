#include "preferences/PreferencesWindow.h"

#include "app/WindowController.h"
#include "preferences/PreferencesViewController.h"

#include <QWidget>

std::unique_ptr<QObject> makePreferencesWindowController(const Platform& platform) {
    auto viewController = std::make_unique<PreferencesViewController>(platform);
    // The view is the window; the window controller owns it from here on.
    auto windowController = std::make_unique<WindowController>(viewController->view());
    viewController.release()->setParent(windowController.get());
    return windowController;
}
