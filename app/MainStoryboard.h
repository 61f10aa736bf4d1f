#pragma once

class Storyboard;

// Registers the controllers of the "Main" form set.
void registerMainStoryboardControllers(Storyboard& storyboard);
