#pragma once

#include "scripting/qjs/Context.h"

namespace Vorel {

// Brings a fresh context up to the language level scripts are written for:
// Array.prototype.at, String.prototype.at, the typed arrays' at, findLast and
// findLastIndex of arrays and typed arrays, and Object.hasOwn, as native functions with the standard semantics and the
// attributes of built-ins. Functions the engine has already are kept.
// Throws `qjs::exception` when the engine fails.
void installLanguageLevel(qjs::Context& context);

} // namespace Vorel
