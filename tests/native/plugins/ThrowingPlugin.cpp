// A native module in C++ whose entry point (THROW_AT_ENTRY) or hooks throw.
// Hooks record as the C test plugin does.
#include "native/vorel_plugin.h"

#include <quickjs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Opens in append mode and closes on each call, so a line is in the file before the caller goes on
// to throw. Does nothing when the variable is unset or the file cannot be opened.
void record(const char* hook) {
    const char* path = std::getenv("TESK_TEST_PLUGIN_LOG");
    if (!path) {
        return;
    }
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s %s %s\n", PLUGIN_NAME, hook,
                     gettid() == getpid() ? "main" : "other");
        std::fclose(file);
    }
}

// Recording first lets the log prove that the hook ran even though it never returns normally.
void recordAndThrow(const char* hook) {
    record(hook);
    throw std::runtime_error(std::string(hook) + " of " PLUGIN_NAME " broke");
}

VorelPluginInstance instance{};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t
vorel_plugin_integrate(JSContext* ctx, const char* specifier, const VorelPluginHostApi*,
                       VorelPluginInstance** out) {
    instance.version = 2;
    // The module declares no exports, so its initialiser has nothing to set. Lambdas without
    // captures convert to the plain function pointers needed here and for the hooks below.
    instance.module = JS_NewCModule(ctx, specifier, [](JSContext*, JSModuleDef*) { return 0; });
    instance.scriptUpdate = [](void*, const VorelPluginUpdate*) { recordAndThrow("scriptUpdate"); };
    instance.engineSolve = [](void*) { recordAndThrow("engineSolve"); };
    instance.engineRender = [](void*) { recordAndThrow("engineRender"); };
    instance.renderBegin = [](void*, const VorelPluginRenderBegin*) {
        recordAndThrow("renderBegin");
    };
    instance.shutdownScript = [](void*) { recordAndThrow("shutdownScript"); };
    instance.shutdownEngine = [](void*) { recordAndThrow("shutdownEngine"); };
    instance.destroy = [](void*) { recordAndThrow("destroy"); };
    *out = &instance;
#ifdef THROW_AT_ENTRY
    // Thrown after the instance is filled in and out is written, so the caller meets the exception
    // with both already set.
    throw std::runtime_error("integration of " PLUGIN_NAME " broke");
#endif
    return 0;
}
