#pragma once

#include "scripting/qjs/Function.h"
#include "scripting/qjs/Runtime.h"
#include "scripting/qjs/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qjs {

class Context;

// An ES module whose exports are native values, available for import by name.
class Module {
public:
    Module(Context& context, JSModuleDef* definition, std::string name)
        : context(context)
        , definition(definition)
        , moduleName(std::move(name)) {}

    // The engine's definition, for a module loader to return.
    JSModuleDef* get() const { return definition; }
    const std::string& name() const { return moduleName; }
    // The export names in the order they were added.
    std::vector<std::string> exportNames() const;

    Module& add(const char* exportName, Value value);

    template <typename Callable>
    Module& function(const char* exportName, Callable&& callable) {
        return add(exportName,
                   newFunction(contextHandle(), exportName, std::forward<Callable>(callable)));
    }

    // Runs when the module is first imported into the context, before its
    // exports are set.
    Module& onImport(std::function<void()> hook);
    // Called by the engine when the module is first imported.
    int exportAll();

private:
    JSContext* contextHandle() const;

    Context& context;
    JSModuleDef* definition;
    std::string moduleName;
    std::vector<std::pair<std::string, Value>> exports;
    std::function<void()> importHook;
};

// Owns an engine context on a runtime, with the standard intrinsic objects.
class Context {
public:
    using ModuleLoader = std::function<JSModuleDef*(JSContext* ctx, const char* moduleName)>;

    // Throws std::runtime_error "qjs: Cannot create context".
    explicit Context(Runtime& runtime);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    JSContext* get() const { return ctx; }
    static Context& from(JSContext* ctx);

    // Throws `exception` when the code throws or does not compile.
    Value eval(std::string_view code, const char* fileName, int flags = JS_EVAL_TYPE_GLOBAL);
    Value global() const;
    Value newObject() const;

    // The engine's atom for a property name the program reads again and
    // again, made on first use and kept until the context goes: the engine
    // would otherwise make and free an atom at every read of a name no
    // script holds. Only for names of the program's own, as each is kept.
    JSAtom atom(std::string_view name);

    // Throws std::runtime_error when the engine refuses the module.
    Module& addModule(const char* name);
    Module* findModule(JSModuleDef* definition);
    // The module added under `name`, or null.
    Module* findModule(std::string_view name);

    // Resolves imports of modules that are not loaded yet; none refuses them.
    ModuleLoader moduleLoader;
    // Free for the owner of the context.
    void* userData = nullptr;

private:
    // Looks names up by view, without making a string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };

    JSContext* ctx;
    std::map<JSModuleDef*, std::unique_ptr<Module>> modules;
    std::unordered_map<std::string, JSAtom, NameHash, std::equal_to<>> atoms;
};

// The property of `object` under a name of the program's own (see
// Context::atom); throws `exception` with the script exception pending.
Value namedProperty(JSContext* ctx, JSValueConst object, const char* name);

} // namespace qjs
