/*
 * Binds one identifier to the factory of the preferences window's controller; the factory runs
 * only when the storyboard is asked for it.
 */
#include "app/MainStoryboard.h"

#include "app/Storyboard.h"
#include "preferences/PreferencesWindow.h"

void registerMainStoryboardControllers(Storyboard& storyboard) {
    storyboard.registerController(QStringLiteral("PreferencesWindowController"),
                                  &makePreferencesWindowController);
}
