#pragma once

#include "tools/test-compositor/control/CompositorControl.h"

// The animation measurements of the UI module benchmark, each in executables
// of its own on the test compositor.

// CPU time per frame drawn while 1,000 boxes fade, given their animation
// through "Vorel/UserInterface" and through the C functions, in alternating
// runs (`rounds` of each); the medians side by side.
bool measureAnimationCost(TeskTest::CompositorControl& control, int rounds);

// 10,000 boxes made by createElement given an animation with an end
// callback and destroyed, half of them after their end was heard: the heap,
// descriptors and UI callback contexts every 1,000, which must stay where
// they started.
bool measureEndCallbacks();
