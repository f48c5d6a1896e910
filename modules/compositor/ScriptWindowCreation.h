#pragma once

#include "scripting/qjs/Value.h"

namespace Vorel {
class Scripting;
}

namespace Module {

// createWindow(options): reads the options at once (throwing for bad ones)
// and returns a promise of the new window's id. The window is prepared and
// finished on the main thread; with a deviceSelector the script picks the
// GPU in between, while the prepared window waits in the compositor's table
// of pending windows and the script thread holds only its ticket.
qjs::Value createScriptWindow(Vorel::Scripting& runtime, JSValueConst options);

} // namespace Module
