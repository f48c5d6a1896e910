#pragma once

// The reader of the key-frame arrays scripts give animations. Every element
// is read; a wrong shape gives the key's default, and failures of the
// script engine (an element that is null, a throwing getter) throw
// qjs::exception with the engine's exception pending.

#include "native/tesk_ui.h"
#include "scripting/qjs/Value.h"

#include <vector>

namespace Module::UserInterfaceInternal {

// One record per array element, in array order; a value that is no array
// gives none. Times pass unchecked: the C layer drops keys without a finite one.
// An array of more than 65536 keys is refused with a RangeError before any
// key is read.
std::vector<TeskUiAnimationFrame> parseAnimationFrames(JSContext* ctx, JSValueConst value);

} // namespace Module::UserInterfaceInternal
