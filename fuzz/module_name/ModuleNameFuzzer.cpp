// Module names as the engine hands them to the module loader, against a
// small set of modules mounted at /rom. A name loads a module of that name
// or fails with a script exception pending; below /rom the letter case of a
// name does not change whether it loads.

#include "FuzzCheck.h"
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "assets/AssetsSetup.h"
#include "assets/VirtualPath.h"
#include "scripting/ModuleLoader.h"
#include "scripting/qjs/Context.h"
#include "scripting/qjs/Runtime.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The modules every input is resolved against, mounted once.
class ModuleFolder {
public:
    ModuleFolder()
        : folder(std::filesystem::temp_directory_path() /
                 ("tesk-module-name-fuzzer-" + std::to_string(getpid())))
        , services({&store}) {
        write("index.js", "export default () => 1;\n");
        write("lib/util.js", "export const twice = (x) => 2 * x;\n");
        write("data.v2/settings.json", "export const level = 3;\n");
        write("Broken.js", "export {\n");
        std::string error;
        fuzzCheck(store.mountPath(folder, "/rom", &error), "the module folder mounts");
    }
    ~ModuleFolder() { std::filesystem::remove_all(folder); }
    ModuleFolder(const ModuleFolder&) = delete;
    ModuleFolder& operator=(const ModuleFolder&) = delete;

private:
    void write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << text;
    }

    std::filesystem::path folder;
    Vorel::Assets store{""};
    TeskGlobal::ScopedServices services;
};

// A context for the loader, renewed now and then: every module it compiles
// stays in it, and a new context for every input would cost most of the time.
class LoaderContext {
public:
    JSContext* get() {
        if (++uses > 256 || !context) {
            context.reset();
            context = std::make_unique<qjs::Context>(runtime);
            uses = 0;
        }
        return context->get();
    }

private:
    qjs::Runtime runtime;
    std::unique_ptr<qjs::Context> context;
    int uses = 0;
};

// Whether the loader finds a module of that name; a failure leaves the
// exception pending, which is taken out here.
bool loads(LoaderContext& loader, const std::string& name) {
    JSContext* ctx = loader.get();
    // Read as the runtime reads modules: through the asset C functions.
    Vorel::ModuleLoaderContext loaderContext{nullptr, Module::readModuleAsset};
    JSModuleDef* module = Vorel::loadModuleA(ctx, name.c_str(), &loaderContext);
    const JSValue exception = JS_GetException(ctx);
    const bool pending = !JS_IsNull(exception);
    JS_FreeValue(ctx, exception);
    fuzzCheck((module == nullptr) == pending, "a failed load leaves an exception pending");
    if (module != nullptr) {
        const JSAtom atom = JS_GetModuleName(ctx, module);
        const char* moduleName = JS_AtomToCString(ctx, atom);
        // The engine reads names as UTF-8; ASCII ones must come back unchanged.
        const bool ascii = std::all_of(name.begin(), name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        fuzzCheck(moduleName != nullptr && (!ascii || name == moduleName),
                  "a module keeps its name");
        JS_FreeCString(ctx, moduleName);
        JS_FreeAtom(ctx, atom);
    }
    return module != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ModuleFolder modules;
    static LoaderContext loader;
    // The engine passes names as C strings.
    std::string name(reinterpret_cast<const char*>(data), size);
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    const bool loaded = loads(loader, name);
    if (name.starts_with("/rom/")) {
        fuzzCheck(loads(loader, Vorel::foldAsciiCase(name)) == loaded,
                  "letter case does not change what loads below /rom");
    }
    return 0;
}
