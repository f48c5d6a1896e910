#pragma once

// The process-wide registry of callback contexts, keyed by runtime, window,
// element and callback name. A context displaced by a later registration
// under its key is retired, not disabled: the C layer may still call it
// until it releases it.

#include "modules/ui/UiCallbackContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Module::UserInterfaceInternal {

// "<runtime address>:<window>:<element>:<name>", all numbers in decimal.
std::string callbackKey(const Vorel::Scripting* runtime, uint32_t window, int32_t element,
                        const char* name);

// Registers `callback` (script thread) and returns the context whose address
// is the C layer's user pointer. Names beginning "onAnimationEnd:" reuse the
// attached context of their key. Off the script thread while it runs the
// call logs a row and returns null without touching the script value.
UiCallbackContext* setCallbackContext(uint32_t window, int32_t element, const char* name,
                                      Vorel::Scripting& runtime, qjs::Value callback);

// Disables the context registered under the key, keeping its entry.
void clearCallbackContext(uint32_t window, int32_t element, const char* name,
                          Vorel::Scripting& runtime);

// The C layer's release function of an input handler: retires the context on
// its runtime's script thread, after the events already queued for it.
void releaseInputCallback(void* user);

// The share of `context` an animation keeps while its end may call it. When
// the last share goes (the callback cleared or replaced by another context,
// the animation gone with its element, renderable or window) the context is
// retired on its runtime's script thread, unless it was installed again
// meanwhile.
std::shared_ptr<void> holdAnimationEndContext(UiCallbackContext& context);

// Every registered context, then every retired one (tests).
std::vector<std::shared_ptr<UiCallbackContext>> registeredCallbackContexts();

} // namespace Module::UserInterfaceInternal
