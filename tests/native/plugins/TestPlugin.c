/* A native module in C, built in several kinds by the suite (PLUGIN_KIND).
 * Every hook appends "NAME HOOK THREAD" to the file named by
 * TESK_TEST_PLUGIN_LOG, THREAD being "main" on the process's first thread
 * and "other" elsewhere. The module exports `name`, `capabilities` (the
 * versions of the tables it found), `scriptUpdates()`, the number of
 * script updates so far, and `integrations()`, how often the log shows it
 * integrated. The counter kind also logs "unload" when its library is
 * closed. */
#define _GNU_SOURCE
#include "native/tesk_renderer.h"
#include "native/tesk_ui.h"
#include "native/vorel_plugin.h"
#include "native/vorel_renderable.h"

#include <quickjs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define KIND_COUNTER 0
#define KIND_REFUSES 1
#define KIND_OLD_VERSION 2
#define KIND_NO_MODULE 3
#define KIND_NO_INSTANCE 4
#define KIND_RENDER_ONLY 5
#define KIND_NO_HOOKS 6

static void record(const char* hook) {
    const char* path = getenv("TESK_TEST_PLUGIN_LOG");
    if (!path) {
        return;
    }
    FILE* file = fopen(path, "a");
    if (!file) {
        return;
    }
    fprintf(file, "%s %s %s\n", PLUGIN_NAME, hook, gettid() == getpid() ? "main" : "other");
    fclose(file);
}

/* Script thread only, as the scripts that read it. */
static int32_t scriptUpdates;

static void onScriptUpdate(void* user, const VorelPluginUpdate* update) {
    (void)user;
    ++scriptUpdates;
    record(update->step > 0.0 ? "scriptUpdate" : "scriptUpdate-without-step");
}

static void onEngineSolve(void* user) {
    (void)user;
    record("engineSolve");
}

static void onEngineRender(void* user) {
    (void)user;
    record("engineRender");
}

static void onRenderBegin(void* user, const VorelPluginRenderBegin* frame) {
    (void)user;
    record(frame->interpolation == 0.0 ? "renderBegin" : "renderBegin-interpolated");
}

static void onShutdownScript(void* user) {
    (void)user;
    record("shutdownScript");
}

static void onShutdownEngine(void* user) {
    (void)user;
    record("shutdownEngine");
}

static void onDestroy(void* user) {
    (void)user;
    record("destroy");
}

#if PLUGIN_KIND == KIND_COUNTER
/* Shows when the library is closed. */
__attribute__((destructor)) static void onUnload(void) {
    record("unload");
}
#endif

/* How often this module was integrated, by the log. */
static JSValue countIntegrations(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    (void)argc;
    (void)argv;
    const char* path = getenv("TESK_TEST_PLUGIN_LOG");
    FILE* file = path ? fopen(path, "r") : NULL;
    int32_t count = 0;
    char line[256];
    while (file && fgets(line, sizeof line, file)) {
        if (strncmp(line, PLUGIN_NAME " integrate ", strlen(PLUGIN_NAME " integrate ")) == 0) {
            ++count;
        }
    }
    if (file) {
        fclose(file);
    }
    return JS_NewInt32(ctx, count);
}

static int32_t capabilityVersion(const VorelPluginHostApi* host, const char* name) {
    const uint32_t* table = (const uint32_t*)host->getCapability(host->ctx, name, 0);
    return table ? (int32_t)*table : 0;
}

static VorelPluginInstance instance;
static const VorelPluginHostApi* savedHost;

static JSValue countScriptUpdates(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    (void)argc;
    (void)argv;
    return JS_NewInt32(ctx, scriptUpdates);
}

static int initModule(JSContext* ctx, JSModuleDef* module) {
    char versions[64];
    snprintf(versions, sizeof versions, "%d %d %d", capabilityVersion(savedHost, "vorel.script"),
             capabilityVersion(savedHost, "vorel.assets"),
             capabilityVersion(savedHost, "vorel.render"));
    JS_SetModuleExport(ctx, module, "name", JS_NewString(ctx, PLUGIN_NAME));
    JS_SetModuleExport(ctx, module, "capabilities", JS_NewString(ctx, versions));
    JS_SetModuleExport(ctx, module, "integrations",
                       JS_NewCFunction(ctx, countIntegrations, "integrations", 0));
    JS_SetModuleExport(ctx, module, "scriptUpdates",
                       JS_NewCFunction(ctx, countScriptUpdates, "scriptUpdates", 0));
    return 0;
}

static JSModuleDef* makeModule(JSContext* ctx, const char* specifier) {
    JSModuleDef* module = JS_NewCModule(ctx, specifier, initModule);
    if (module) {
        JS_AddModuleExport(ctx, module, "name");
        JS_AddModuleExport(ctx, module, "capabilities");
        JS_AddModuleExport(ctx, module, "scriptUpdates");
        JS_AddModuleExport(ctx, module, "integrations");
    }
    return module;
}

__attribute__((visibility("default"))) int32_t
vorel_plugin_integrate(JSContext* ctx, const char* specifier, const VorelPluginHostApi* host,
                       VorelPluginInstance** out) {
    VorelPluginInstance made = {2,
                                NULL,
                                NULL,
                                onScriptUpdate,
                                onEngineSolve,
                                onEngineRender,
                                onRenderBegin,
                                onShutdownScript,
                                onShutdownEngine,
                                onDestroy};
    instance = made;
    savedHost = host;
    record("integrate");
    if (PLUGIN_KIND == KIND_NO_INSTANCE) {
        return 0;
    }
    instance.module = PLUGIN_KIND == KIND_NO_MODULE ? NULL : makeModule(ctx, specifier);
    if (PLUGIN_KIND == KIND_OLD_VERSION) {
        instance.version = 1;
    }
    if (PLUGIN_KIND == KIND_RENDER_ONLY || PLUGIN_KIND == KIND_NO_HOOKS) {
        instance.scriptUpdate = NULL;
        instance.engineSolve = NULL;
        instance.engineRender = NULL;
    }
    if (PLUGIN_KIND == KIND_NO_HOOKS) {
        instance.renderBegin = NULL;
        instance.shutdownScript = NULL;
        instance.shutdownEngine = NULL;
        instance.destroy = NULL;
    }
    *out = &instance;
    return PLUGIN_KIND == KIND_REFUSES ? 1 : 0;
}

/* Whether the C API a module may call links: referenced, never called here. */
__attribute__((visibility("default"))) void* testPluginApiInUse[] = {
    (void*)tesk_ui_create_element, (void*)tesk_renderer_request_window_render,
    (void*)vorel_renderable_get_thread_scope, (void*)vorel_input_set_handlers};
