#pragma once

#include "platform/Platform.h"

#include <QObject>
#include <memory>

// The window controller "PreferencesWindowController" of the main form set: a window whose
// content is a PreferencesViewController's view. The view controller is the window
// controller's child.
std::unique_ptr<QObject> makePreferencesWindowController(const Platform& platform);
