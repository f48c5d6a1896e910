#pragma once

#include "native/tesk_ui.h"
#include "ui/InputEvent.h"
#include "ui/InputHandlers.h"

#include <vector>

namespace Vorel {

// What a handler serves: one element, or the window as a whole, whose
// events name 0 as their target (the recogniser's -1 for "nothing hit"
// stays its own).
enum class HandlerTarget { Element, Window };

// A C callback with its user pointer as a handler of the gesture recogniser.
// With a release function, every copy of the handler shares one guard that
// calls release(user) when the last copy goes, exactly once; when the guard
// cannot be made, release runs at once and the failure is thrown. A null
// callback gives an empty handler that holds nothing.
InputHandler nativeInputHandler(VorelInputCallback callback, void* user, VorelInputRelease release,
                                HandlerTarget target);

// The C record of an event: zeroed, then filled. `pointerIds` receives the
// texts of the pointer ids, which the record points to.
VorelInputEvent toInputRecord(const InputEvent& event, std::vector<const char*>& pointerIds);

} // namespace Vorel
