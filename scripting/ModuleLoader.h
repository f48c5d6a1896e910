#pragma once

#include <quickjs.h>

#include <functional>
#include <optional>
#include <string>

namespace Vorel {

class Scripting;

// Module text by path, as the asset store holds it; nothing when there is no
// such module. Given by the runtime's owner: the runtime does not know where
// modules are kept.
using ModuleSource = std::function<std::optional<std::string>(const std::string& path)>;

// What the loaders read modules from, and the runtime whose native module
// host loads "Module/" names.
struct ModuleLoaderContext {
    Scripting* runtime = nullptr;
    ModuleSource source;
};

// Script thread: makes loadModuleA, over `source`, the loader of the
// runtime's engine context.
void installModuleLoader(Scripting& runtime, ModuleSource source);

// The engine's module loader of a runtime, for names that are not registered
// modules. A name beginning with "Module/" is loaded by the runtime's native
// module host; any other name is read from the source with ".js", then
// ".json", in place of the extension of its last segment, and compiled as
// module code. `opaque` is a ModuleLoaderContext. Null, with a script
// exception pending, when the module cannot be loaded.
JSModuleDef* loadModuleA(JSContext* ctx, const char* moduleName, void* opaque);

// A loader that also reads compiled module code (".pjs" modules, as made by
// Scripting::compileToPcode) and knows no native modules; `opaque` is a
// ModuleLoaderContext, of which only the source is read.
JSModuleDef* loadModule(JSContext* ctx, const char* moduleName, void* opaque);

} // namespace Vorel
