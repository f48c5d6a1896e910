/*
 * Ties an engine context to its C++ wrapper through the context's opaque pointer, and module
 * definitions to Module objects through a map. A module's export names are declared to the engine
 * as they are added, while the values wait in the Module until the engine calls `initModule` at
 * the first import. Failed evaluations and property reads surface as `exception`, with the script
 * error left pending. Atoms are made on demand and belong to the context's table.
 */
#include "scripting/qjs/Context.h"

#include <stdexcept>

namespace qjs {

namespace {

int initModule(JSContext* ctx, JSModuleDef* definition) {
    Module* module = Context::from(ctx).findModule(definition);
    return module ? module->exportAll() : -1;
}

} // namespace

Module& Module::add(const char* exportName, Value value) {
    // The engine takes export names only before the module is instantiated and values only after,
    // so just the name goes in here and `exportAll` supplies the value.
    if (JS_AddModuleExport(contextHandle(), definition, exportName) < 0) {
        throw exception(contextHandle());
    }
    exports.emplace_back(exportName, std::move(value));
    return *this;
}

std::vector<std::string> Module::exportNames() const {
    std::vector<std::string> names;
    names.reserve(exports.size());
    for (const auto& exported : exports) {
        names.push_back(exported.first);
    }
    return names;
}

Module& Module::onImport(std::function<void()> hook) {
    importHook = std::move(hook);
    return *this;
}

int Module::exportAll() {
    if (importHook) {
        importHook();
    }
    for (const auto& [exportName, value] : exports) {
        // JS_SetModuleExport consumes the reference it is given, even when it fails, so it gets a
        // duplicate and `exports` keeps its own.
        if (JS_SetModuleExport(contextHandle(), definition, exportName.c_str(), value.dup()) < 0) {
            return -1;
        }
    }
    return 0;
}

JSContext* Module::contextHandle() const {
    return context.get();
}

Context::Context(Runtime& runtime)
    : ctx(JS_NewContext(runtime.get())) {
    if (!ctx) {
        throw std::runtime_error("qjs: Cannot create context");
    }
    // `from` and `namedProperty` find the wrapper through this pointer, so the object must stay at
    // one address for as long as the engine context lives.
    JS_SetContextOpaque(ctx, this);
}

Context::~Context() {
    // The modules hold values of this context and the atoms are freed through it, so both must go
    // before JS_FreeContext.
    modules.clear();
    for (const auto& [name, atom] : atoms) {
        JS_FreeAtom(ctx, atom);
    }
    JS_FreeContext(ctx);
}

Context& Context::from(JSContext* ctx) {
    return *static_cast<Context*>(JS_GetContextOpaque(ctx));
}

JSAtom Context::atom(std::string_view name) {
    if (const auto found = atoms.find(name); found != atoms.end()) {
        return found->second;
    }
    const JSAtom made = JS_NewAtomLen(ctx, name.data(), name.size());
    if (made == JS_ATOM_NULL) {
        throw exception(ctx);
    }
    // The table keeps the one reference to the atom. Callers use the result without freeing it,
    // and it is valid until the context is destroyed.
    atoms.emplace(name, made);
    return made;
}

Value namedProperty(JSContext* ctx, JSValueConst object, const char* name) {
    // A context made without the wrapper has no table.
    auto* context = static_cast<Context*>(JS_GetContextOpaque(ctx));
    if (context == nullptr) {
        return Value::checked(ctx, JS_GetPropertyStr(ctx, object, name));
    }
    return Value::checked(ctx, JS_GetProperty(ctx, object, context->atom(name)));
}

Value Context::eval(std::string_view code, const char* fileName, int flags) {
    // The engine needs a terminating NUL after the code.
    const std::string terminated(code);
    return Value::checked(ctx,
                          JS_Eval(ctx, terminated.c_str(), terminated.size(), fileName, flags));
}

Value Context::global() const {
    return {ctx, JS_GetGlobalObject(ctx)};
}

Value Context::newObject() const {
    return Value::checked(ctx, JS_NewObject(ctx));
}

Module& Context::addModule(const char* name) {
    JSModuleDef* definition = JS_NewCModule(ctx, name, initModule);
    if (!definition) {
        throw std::runtime_error(std::string("qjs: Cannot create module ") + name);
    }
    // Keyed by definition because that is all the engine hands to `initModule`, besides the
    // context, when the module is imported.
    auto& module = modules[definition];
    module = std::make_unique<Module>(*this, definition, name);
    return *module;
}

Module* Context::findModule(JSModuleDef* definition) {
    const auto found = modules.find(definition);
    return found == modules.end() ? nullptr : found->second.get();
}

Module* Context::findModule(std::string_view name) {
    // A linear scan in order of the definition pointers, not in the order the modules were added.
    for (const auto& [definition, module] : modules) {
        if (module->name() == name) {
            return module.get();
        }
    }
    return nullptr;
}

} // namespace qjs
