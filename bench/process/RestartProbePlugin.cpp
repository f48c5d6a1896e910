// A native module for the restart benchmark (and the createElement cycles
// of the UI tree benchmark, which read its figures): registerText() makes a text
// with the engine's class and registers it (never released, so the runtime
// drops it at the restart); figures() reports, from inside the process,
// "rss=KiB heap=KiB fds=N modules=N loads=N": resident memory, the
// allocator's bytes in use, open descriptors, native module libraries mapped
// and how often this copy of the library was integrated (1 while every
// restart closes it).
#include "bench/compositor/ProcessFigures.h"
#include "native/vorel_plugin.h"
#include "native/vorel_renderable.h"
#include "scene/Text.h"

#include <quickjs.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

int integrations = 0;

long mappedModules() {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/libvr-") != std::string::npos) {
            libraries.insert(line.substr(line.find('/')));
        }
    }
    return static_cast<long>(libraries.size());
}

JSValue registerText(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    const VorelRenderableRef text = std::make_shared<Vorel::Text>();
    return JS_NewUint32(ctx, vorel_renderable_register(&text));
}

JSValue figures(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    const std::string text = "rss=" + std::to_string(TeskBench::residentKiB()) +
                             " heap=" + std::to_string(TeskBench::heapKiB()) +
                             " fds=" + std::to_string(TeskBench::openDescriptors()) +
                             " modules=" + std::to_string(mappedModules()) +
                             " loads=" + std::to_string(integrations);
    return JS_NewString(ctx, text.c_str());
}

int setExports(JSContext* ctx, JSModuleDef* module) {
    JS_SetModuleExport(ctx, module, "registerText",
                       JS_NewCFunction(ctx, registerText, "registerText", 0));
    JS_SetModuleExport(ctx, module, "figures", JS_NewCFunction(ctx, figures, "figures", 0));
    return 0;
}

VorelPluginInstance instance{};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t
vorel_plugin_integrate(JSContext* ctx, const char* specifier, const VorelPluginHostApi*,
                       VorelPluginInstance** out) {
    ++integrations;
    instance.version = 2;
    instance.module = JS_NewCModule(ctx, specifier, setExports);
    if (instance.module) {
        JS_AddModuleExport(ctx, instance.module, "registerText");
        JS_AddModuleExport(ctx, instance.module, "figures");
    }
    *out = &instance;
    return 0;
}
