#pragma once

namespace Tesk {
class Compositor;
}
namespace Vorel {
class Scripting;
}

namespace Module {

// Hands the compositor the resize hook and the tables of window and
// keyboard callbacks that turn its reports into the script events
// "windowClosed", "windowResized", "windowFocusChanged",
// "windowOutputStateChanged", "displaysChanged", "keyDown", "keyUp",
// "keyRepeat", "keyModifiers", "textInput" and "textRepeat". Each callback
// copies what it is given and queues the event for the script thread of
// the runtime, whichever script context runs there then.
void installWindowResizedHook(Vorel::Scripting& runtime, Tesk::Compositor& compositor);
void registerWindowEvents(Vorel::Scripting& runtime);

} // namespace Module
