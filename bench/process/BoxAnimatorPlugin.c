/* A native module for the UI module benchmark: `animate(window, ids)` gives
 * every element of the id array the benchmark's looping key-frame animation
 * (the nth from green to blue, its red share set by n, in one second)
 * through the C functions, at the main thread's next engine step, where
 * they may be called; from then on `animated()` answers how many elements
 * were animated (0 before, -1 when one refused). One request at a time. The
 * bench script gives the same animation through "Vorel/UserInterface". */
#include "native/tesk_ui.h"
#include "native/vorel_plugin.h"

#include <quickjs.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

/* Written by the script thread before `requested` is set, read and freed by
 * the main thread after it saw it set. */
static uint32_t requestedWindow;
static int32_t* requestedIds;
static uint32_t requestedCount;
static atomic_int requested;
static atomic_int animatedCount;

static int animateElement(int32_t element, uint32_t n) {
    TeskUiAnimationFrame frames[2];
    memset(frames, 0, sizeof frames);
    const float red = (float)(n % 8) / 8.0f;
    const TeskUiVec4 green = {red, 1.0f, 0.0f, 1.0f};
    const TeskUiVec4 blue = {red, 0.0f, 1.0f, 1.0f};
    frames[0].hasColour = 1;
    frames[0].colour = green;
    frames[0].looping = 1;
    frames[1].time = 1.0;
    frames[1].hasColour = 1;
    frames[1].colour = blue;
    int32_t index = -1;
    return tesk_ui_create_animation(requestedWindow, element, frames, 2, &index) &&
           tesk_ui_start_animation(requestedWindow, element, index);
}

static void onEngineSolve(void* user) {
    (void)user;
    if (!atomic_exchange(&requested, 0)) {
        return;
    }
    int animated = 0;
    for (uint32_t at = 0; at < requestedCount && animated >= 0; ++at) {
        animated = animateElement(requestedIds[at], at) ? animated + 1 : -1;
    }
    free(requestedIds);
    requestedIds = NULL;
    atomic_store(&animatedCount, animated);
}

static JSValue animate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    uint32_t length = 0;
    if (argc < 2 || JS_ToUint32(ctx, &requestedWindow, argv[0]) < 0) {
        return JS_ThrowTypeError(ctx, "animate(window, ids)");
    }
    JSValue lengthValue = JS_GetPropertyStr(ctx, argv[1], "length");
    const int lengthRead = JS_ToUint32(ctx, &length, lengthValue);
    JS_FreeValue(ctx, lengthValue);
    int32_t* ids = length > 0 ? malloc(length * sizeof *ids) : NULL;
    if (lengthRead < 0 || ids == NULL) {
        free(ids);
        return JS_ThrowTypeError(ctx, "animate(window, ids): ids must be a non-empty array");
    }
    for (uint32_t at = 0; at < length; ++at) {
        JSValue id = JS_GetPropertyUint32(ctx, argv[1], at);
        JS_ToInt32(ctx, &ids[at], id);
        JS_FreeValue(ctx, id);
    }
    requestedIds = ids;
    requestedCount = length;
    atomic_store(&animatedCount, 0);
    atomic_store(&requested, 1);
    return JS_UNDEFINED;
}

static JSValue animated(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    (void)argc;
    (void)argv;
    return JS_NewInt32(ctx, atomic_load(&animatedCount));
}

static int initModule(JSContext* ctx, JSModuleDef* module) {
    JS_SetModuleExport(ctx, module, "animate", JS_NewCFunction(ctx, animate, "animate", 2));
    JS_SetModuleExport(ctx, module, "animated", JS_NewCFunction(ctx, animated, "animated", 0));
    return 0;
}

static VorelPluginInstance instance;

__attribute__((visibility("default"))) int32_t
vorel_plugin_integrate(JSContext* ctx, const char* specifier, const VorelPluginHostApi* host,
                       VorelPluginInstance** out) {
    (void)host;
    const VorelPluginInstance made = {2,
                                      JS_NewCModule(ctx, specifier, initModule),
                                      NULL,
                                      NULL,
                                      onEngineSolve,
                                      NULL,
                                      NULL,
                                      NULL,
                                      NULL,
                                      NULL};
    instance = made;
    if (instance.module) {
        JS_AddModuleExport(ctx, instance.module, "animate");
        JS_AddModuleExport(ctx, instance.module, "animated");
    }
    *out = &instance;
    return 0;
}
