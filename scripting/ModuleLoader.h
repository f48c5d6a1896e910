#pragma once

#include <quickjs.h>

namespace Vorel {

// The engine's module loader of a runtime, for names that are not registered
// modules. A name beginning with "Module/" is loaded by the runtime's native
// module host; any other name is read from the asset store with ".js", then
// ".json", in place of the extension of its last segment, and compiled as
// module code. `opaque` is the runtime's NativeModuleContext. Null, with a
// script exception pending, when the module cannot be loaded.
JSModuleDef* loadModuleA(JSContext* ctx, const char* moduleName, void* opaque);

// A loader that also reads compiled module code (".pjs" assets, as made by
// Scripting::compileToPcode) and knows no native modules; `opaque` is unused.
JSModuleDef* loadModule(JSContext* ctx, const char* moduleName, void* opaque);

} // namespace Vorel
