/*
 * Turns a "Module/NAME" import into a loaded and integrated library. The specifier is checked and
 * mapped to a file name, candidate paths are tried in order until one opens, and the library's
 * entry point is called with a host API record made for that module. A module that passes the
 * checks becomes an entry of the host, which takes over the library handle. A refused one has its
 * cleanup hooks run, if it returned a record this host can read, before its library is closed.
 * Failures after the prefix check raise a script error and return null.
 */
#include "app/Logger.h"
#include "native/NativeModuleHostImpl.h"

#include <dlfcn.h>
#include <quickjs.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vorel {

namespace {

constexpr std::string_view modulePrefix = "Module/";
constexpr uint32_t instanceVersion = 2;
constexpr const char* unknownLoaderError = "unknown dynamic loader error";

// dlerror clears the error it returns, so a second call for the same failure would yield the
// fallback text.
std::string loaderError() {
    const char* error = dlerror();
    return error ? error : unknownLoaderError;
}

// The directory of the running executable, when it can be read.
std::optional<std::filesystem::path> executableDirectory() {
    char target[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back from its size supply
    // one.
    if (readlink("/proc/self/exe", target, sizeof target - 1) <= 0) {
        return std::nullopt;
    }
    std::filesystem::path directory = std::filesystem::path(target).parent_path();
    if (directory.empty()) {
        return std::nullopt;
    }
    return directory;
}

// The search paths, the executable's directory, then the bare name for the
// dynamic loader's own rules.
std::vector<std::string> candidatePaths(const NativeModuleHost::Impl& host,
                                        const std::string& fileName) {
    std::vector<std::string> candidates;
    {
        // Held only while the paths are copied, so no library is opened, and no code of one runs,
        // under the host's lock.
        std::lock_guard lock(host.hostMutex);
        for (const std::string& directory : host.searchPaths) {
            candidates.push_back((std::filesystem::path(directory) / fileName).string());
        }
    }
    if (const auto directory = executableDirectory()) {
        candidates.push_back((*directory / fileName).string());
    }
    candidates.push_back(fileName);
    return candidates;
}

struct OpenedLibrary {
    void* handle = nullptr;
    std::string path;
    std::string error;
};

// When nothing opens, handle stays null and error is that of the last candidate, the bare name.
OpenedLibrary openFirst(const std::vector<std::string>& candidates) {
    OpenedLibrary opened;
    for (const std::string& candidate : candidates) {
        dlerror();
        // RTLD_NOW makes an unresolved symbol fail here, where the next candidate can be tried,
        // and not at a later call. RTLD_LOCAL keeps one module's symbols from resolving those of
        // libraries loaded after it.
        opened.handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (opened.handle) {
            opened.path = candidate;
            return opened;
        }
        opened.error = loaderError();
    }
    return opened;
}

// The hooks a refused instance still gets. Only a version-2 record has them
// where this host reads them.
void runCleanupHooks(const VorelPluginInstance* instance) {
    if (!instance || instance->version != instanceVersion) {
        return;
    }
    for (void (*hook)(void*) :
         {instance->shutdownScript, instance->shutdownEngine, instance->destroy}) {
        if (!hook) {
            continue;
        }
        // Caught per hook, so one that throws does not keep the later ones from running.
        try {
            hook(instance->user);
        } catch (...) {
            Logger::error("Native module cleanup hook failed");
        }
    }
}

// Closes the library on every way out unless the module was kept.
class LibraryHold {
public:
    explicit LibraryHold(void* handle)
        : handle(handle) {}
    ~LibraryHold() {
        if (handle) {
            dlclose(handle);
        }
    }
    LibraryHold(const LibraryHold&) = delete;
    LibraryHold& operator=(const LibraryHold&) = delete;

    // Gives up ownership: the destructor then finds null and closes nothing.
    void* release() { return std::exchange(handle, nullptr); }

private:
    void* handle;
};

struct Integration {
    int32_t result = 0;
    // Written by the entry point through a pointer, so it can be set even when the call threw or
    // returned an error code.
    VorelPluginInstance* instance = nullptr;
    std::optional<std::string> thrown;
};

// No exception of the module crosses into the script engine.
Integration integrate(const PluginContext& module, VorelPluginIntegrate entryPoint, JSContext* ctx,
                      const char* specifier) {
    Integration integration;
    try {
        integration.result =
            entryPoint(ctx, specifier, &module.tables().hostApi, &integration.instance);
    } catch (const std::exception& error) {
        // Copied into a string of the host, because the exception ends with this handler and the
        // library may be closed before the host is done.
        integration.thrown = error.what();
    } catch (...) {
        integration.thrown = "unknown exception";
    }
    return integration;
}

// A module that refused without raising an error of its own is named with
// its code; an error it raised stays the one the script sees.
void reportRefusal(JSContext* ctx, const std::string& path, int32_t code) {
    // JS_GetException takes the pending error out of the context, so it has to be thrown again for
    // the script to see it. JS_Throw takes over the value, which is why it is not freed here.
    JSValue raised = JS_GetException(ctx);
    if (!JS_IsNull(raised)) {
        JS_Throw(ctx, raised);
        return;
    }
    JS_ThrowInternalError(ctx, "Native module %s failed to integrate: error code %d", path.c_str(),
                          static_cast<int>(code));
}

JSModuleDef* keep(NativeModuleHost::Impl& host, LibraryHold& library, VorelPluginInstance* instance,
                  const PluginContext& module) {
    // From here the entry owns the handle, and the caller's hold no longer closes it.
    host.append(std::make_shared<PluginEntry>(library.release(), instance, module.ownerKey(),
                                              module.name()));
    Logger::debug("Loaded Vorel native module: " + module.name());
    return instance->module;
}

JSModuleDef* integrateOpened(NativeModuleHost::Impl& host, JSContext* ctx, const char* specifier,
                             const OpenedLibrary& opened) {
    // Closes the library when this function returns, thus after any runCleanupHooks call below,
    // whose hooks are code inside that library.
    LibraryHold library(opened.handle);
    // Drops any older loader error, so the message below can only report the dlsym lookup.
    dlerror();
    auto* entryPoint =
        reinterpret_cast<VorelPluginIntegrate>(dlsym(opened.handle, "vorel_plugin_integrate"));
    if (!entryPoint) {
        JS_ThrowReferenceError(ctx, "Native module %s has no Vorel entry point: %s",
                               opened.path.c_str(), loaderError().c_str());
        return nullptr;
    }
    // Opened before the entry point runs, because the module may use the host API while
    // integrating. The context stays with the host even if the module is then refused.
    const PluginContext& module = host.openModule(opened.path);
    const Integration integration = integrate(module, entryPoint, ctx, specifier);
    VorelPluginInstance* instance = integration.instance;
    if (integration.thrown) {
        runCleanupHooks(instance);
        JS_ThrowInternalError(ctx, "Native module %s failed to integrate: %s", opened.path.c_str(),
                              integration.thrown->c_str());
        return nullptr;
    }
    if (integration.result != 0) {
        runCleanupHooks(instance);
        reportRefusal(ctx, opened.path, integration.result);
        return nullptr;
    }
    // The version is tested before module is read, since the record's layout is known only for
    // that version.
    if (!instance || instance->version != instanceVersion || !instance->module) {
        runCleanupHooks(instance);
        JS_ThrowInternalError(ctx, "Native module %s returned an invalid instance",
                              opened.path.c_str());
        return nullptr;
    }
    // Checked again because the host may have begun closing while the entry point ran. The module
    // has no entry yet, so its cleanup hooks have to be run here.
    if (host.isClosing()) {
        runCleanupHooks(instance);
        JS_ThrowReferenceError(ctx, "Native plugin host shut down during integration");
        return nullptr;
    }
    return keep(host, library, instance, module);
}

} // namespace

JSModuleDef* loadNativeModuleInto(NativeModuleHost::Impl& host, JSContext* ctx,
                                  const char* specifier) {
    if (!ctx || !specifier) {
        return nullptr;
    }
    if (host.isClosing()) {
        JS_ThrowReferenceError(ctx, "Native plugin host is shutting down");
        return nullptr;
    }
    const std::string_view requested(specifier);
    // Another kind of specifier gives null with no script error raised, unlike the failures below.
    if (!requested.starts_with(modulePrefix)) {
        return nullptr;
    }
    const std::string name(requested.substr(modulePrefix.size()));
    // The name becomes part of a path joined to each search directory, so it is checked before any
    // path is built.
    if (!NativeModuleHost::isSafeModuleName(name)) {
        JS_ThrowReferenceError(ctx, "Unsafe native module name: %s", specifier);
        return nullptr;
    }
    // For "Module/audio" the name is "audio" and the file is "libvr-audio.so".
    const std::string fileName = "libvr-" + name + ".so";
    const OpenedLibrary opened = openFirst(candidatePaths(host, fileName));
    if (!opened.handle) {
        JS_ThrowReferenceError(ctx, "Failed to load native module %s: %s", fileName.c_str(),
                               opened.error.c_str());
        return nullptr;
    }
    return integrateOpened(host, ctx, specifier, opened);
}

} // namespace Vorel
