#include "scripting/ModuleLoader.h"

#include "app/Logger.h"
#include "scripting/ModuleLoadScope.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Function.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Vorel {

namespace {

// The name without the extension of its last segment: a dot in a directory
// name belongs to the path.
std::string moduleBase(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return name;
    }
    return name.substr(0, dot);
}

// The importing script sees why the import failed instead of a bare null.
JSModuleDef* unresolved(JSContext* ctx, const char* moduleName) {
    JS_ThrowReferenceError(ctx, "could not load module '%s'", moduleName);
    return nullptr;
}

JSModuleDef* missingModule(JSContext* ctx, const char* moduleName) {
    Logger::error(std::string("Module ") + moduleName + " does not exist.");
    return unresolved(ctx, moduleName);
}

// Leaves the exception pending, so that the importing code fails with it; the
// outermost load prints it.
JSModuleDef* failedModule(JSContext* ctx) {
    if (ModuleLoadScope::outermost()) {
        const JSValue exception = JS_GetException(ctx);
        JS_Throw(ctx, JS_DupValue(ctx, exception));
        Scripting::printJSException(ctx);
        JS_Throw(ctx, exception);
    }
    return nullptr;
}

// Takes over `value`, the result of compiling or reading module code. The
// engine keeps the module it holds in its own table.
JSModuleDef* moduleDefinition(JSContext* ctx, JSValue value, const char* moduleName) {
    if (JS_IsException(value)) {
        return failedModule(ctx);
    }
    if (JS_VALUE_GET_TAG(value) != JS_TAG_MODULE) {
        JS_FreeValue(ctx, value);
        JS_ThrowTypeError(ctx, "'%s' holds no compiled module", moduleName);
        return failedModule(ctx);
    }
    auto* definition = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(value));
    JS_FreeValue(ctx, value);
    return definition;
}

// Compiled only: the engine links and evaluates it after the loader returns.
JSModuleDef* compileModule(JSContext* ctx, const std::string& source, const char* moduleName) {
    const JSValue compiled = JS_Eval(ctx, source.c_str(), source.size(), moduleName,
                                     JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    return moduleDefinition(ctx, compiled, moduleName);
}

JSModuleDef* readCompiledModule(JSContext* ctx, const std::string& bytes, const char* moduleName) {
    const JSValue read = JS_ReadObject(ctx, reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size(), JS_READ_OBJ_BYTECODE);
    return moduleDefinition(ctx, read, moduleName);
}

JSModuleDef* loadNativeModule(JSContext* ctx, const char* moduleName,
                              const ModuleLoaderContext* loaderContext) {
    if (!loaderContext || !loaderContext->runtime) {
        return unresolved(ctx, moduleName);
    }
    if (JSModuleDef* definition = loaderContext->runtime->nativeModules().load(ctx, moduleName)) {
        return definition;
    }
    // A module that refused itself without saying why still fails the import
    // with an error naming it.
    const JSValue reason = JS_GetException(ctx);
    if (JS_IsNull(reason)) {
        return unresolved(ctx, moduleName);
    }
    JS_Throw(ctx, reason);
    return nullptr;
}

using ModuleReader = JSModuleDef* (*)(JSContext*, const std::string&, const char*);

// Module code from base + ".js", else from base + `fallbackExtension` read by `readFallback`.
JSModuleDef* loadFromSource(JSContext* ctx, const char* moduleName,
                            const ModuleLoaderContext* loaderContext, const char* fallbackExtension,
                            ModuleReader readFallback) {
    if (!loaderContext || !loaderContext->source) {
        return unresolved(ctx, moduleName);
    }
    const ModuleSource& source = loaderContext->source;
    const std::string base = moduleBase(moduleName);
    if (const auto contents = source(base + ".js")) {
        return compileModule(ctx, *contents, moduleName);
    }
    if (const auto contents = source(base + fallbackExtension)) {
        return readFallback(ctx, *contents, moduleName);
    }
    return missingModule(ctx, moduleName);
}

// The engine calls loaders from C frames: no native exception may unwind them.
template <typename Body>
JSModuleDef* guardLoader(JSContext* ctx, Body&& body) noexcept {
    const ModuleLoadScope scope;
    try {
        return body();
    } catch (...) {
        qjs::raiseCurrentException(ctx);
        return nullptr;
    }
}

} // namespace

void installModuleLoader(Scripting& runtime, ModuleSource source) {
    // The engine context keeps the loader, and with it the loader's context.
    auto loaderContext =
        std::make_shared<ModuleLoaderContext>(ModuleLoaderContext{&runtime, std::move(source)});
    runtime.context().moduleLoader = [loaderContext](JSContext* ctx, const char* moduleName) {
        return loadModuleA(ctx, moduleName, loaderContext.get());
    };
}

JSModuleDef* loadModuleA(JSContext* ctx, const char* moduleName, void* opaque) {
    const auto* loaderContext = static_cast<const ModuleLoaderContext*>(opaque);
    return guardLoader(ctx, [&] {
        if (std::string_view(moduleName).starts_with("Module/")) {
            return loadNativeModule(ctx, moduleName, loaderContext);
        }
        // A ".json" asset is module code like any other, not parsed as JSON.
        return loadFromSource(ctx, moduleName, loaderContext, ".json", compileModule);
    });
}

JSModuleDef* loadModule(JSContext* ctx, const char* moduleName, void* opaque) {
    const auto* loaderContext = static_cast<const ModuleLoaderContext*>(opaque);
    return guardLoader(ctx, [&] {
        return loadFromSource(ctx, moduleName, loaderContext, ".pjs", readCompiledModule);
    });
}

} // namespace Vorel
