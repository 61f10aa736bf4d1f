#include "app/MainStoryboard.h"

#include "app/Storyboard.h"

void registerMainStoryboardControllers(Storyboard& /*storyboard*/) {
    // The preferences window controller is registered here once it exists.
}
