#include "scripting/qjs/Runtime.h"

#include "scripting/qjs/Context.h"

#include <stdexcept>

namespace qjs {

namespace {

JSModuleDef* loadModule(JSContext* ctx, const char* moduleName, void*) {
    auto& context = Context::from(ctx);
    if (!context.moduleLoader) {
        JS_ThrowReferenceError(ctx, "could not load module '%s'", moduleName);
        return nullptr;
    }
    // The engine's C frames must not be unwound: failures become script exceptions.
    try {
        return context.moduleLoader(ctx, moduleName);
    } catch (...) {
        raiseCurrentException(ctx);
        return nullptr;
    }
}

} // namespace

Runtime::Runtime()
    : rt(JS_NewRuntime()) {
    if (!rt) {
        throw std::runtime_error("qjs: Cannot create runtime");
    }
    JS_SetModuleLoaderFunc(rt, nullptr, loadModule, nullptr);
}

Runtime::~Runtime() {
    JS_FreeRuntime(rt);
}

} // namespace qjs
