/* A native module that makes UI elements through the C functions, for
 * scripts that cannot make their own yet. `makeElement(window, x0, y0, x1,
 * y1[, parent])` asks for a new root holding one element laid out at that
 * box, or with a parent element for a child of it laid out at that box within
 * the parent; the main thread makes them at its next engine step, where the C
 * functions may be called, and from then on `madeElement()` answers the
 * element's id (0 before, -1 when the window refused). One request at a
 * time. A seventh argument gives the element a renderable: 1 a white box
 * filling its box, 2 a text, 3 a white circle. `resolves(handle)` tells
 * whether a renderable handle resolves in the calling script's scope. */
#include "native/tesk_ui.h"
#include "native/vorel_plugin.h"
#include "native/vorel_renderable.h"

#include <quickjs.h>
#include <stdatomic.h>

/* Written by the script thread before `requested` is set, read by the main
 * thread after it saw it set. */
static uint32_t requestedWindow;
static int32_t requestedParent;
static TeskUiAabb requestedBox;
static int32_t requestedKind;
static atomic_int requested;
static atomic_int madeElementId;

/* The requested parent, or a new root when none was named; 0 when refused. */
static int32_t parentElement(void) {
    if (requestedParent > 0) {
        return requestedParent;
    }
    uint32_t root = 0;
    if (!tesk_ui_create_element(requestedWindow, &root) ||
        !tesk_ui_attach_root(requestedWindow, (int32_t)root)) {
        return 0;
    }
    return (int32_t)root;
}

static int giveRenderable(int32_t element) {
    const TeskUiVec4 white = {1.0f, 1.0f, 1.0f, 1.0f};
    const float radii[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t resolutions[4] = {1, 1, 1, 1};
    const TeskUiAabb local = {
        {0.0f, 0.0f},
        {requestedBox.max.x - requestedBox.min.x, requestedBox.max.y - requestedBox.min.y},
        {0.0f, 0.0f},
        {0.0f, 0.0f}};
    switch (requestedKind) {
    case 1:
        return tesk_ui_set_renderable_box(requestedWindow, element, local, radii, resolutions,
                                          white, 0, 0.0f);
    case 2:
        return tesk_ui_set_renderable_text(requestedWindow, element);
    case 3:
        return tesk_ui_set_renderable_circle(requestedWindow, element, local, white, 64, 0, 0.0f, 0,
                                             0.0f, 0, 0.0f);
    default:
        return 1;
    }
}

static int32_t makeRequestedElement(void) {
    const int32_t parent = parentElement();
    uint32_t element = 0;
    if (parent == 0 || !tesk_ui_create_element(requestedWindow, &element) ||
        !tesk_ui_attach(requestedWindow, parent, (int32_t)element) ||
        !tesk_ui_set_layout_absolute_aabb(requestedWindow, (int32_t)element, requestedBox) ||
        !giveRenderable((int32_t)element)) {
        return -1;
    }
    return (int32_t)element;
}

static void onEngineSolve(void* user) {
    (void)user;
    if (atomic_exchange(&requested, 0)) {
        atomic_store(&madeElementId, makeRequestedElement());
    }
}

static float floatArgument(JSContext* ctx, JSValueConst value) {
    double number = 0.0;
    JS_ToFloat64(ctx, &number, value);
    return (float)number;
}

static JSValue makeElement(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    if (argc < 5) {
        return JS_ThrowTypeError(ctx, "makeElement(window, x0, y0, x1, y1[, parent[, kind]])");
    }
    JS_ToUint32(ctx, &requestedWindow, argv[0]);
    requestedParent = 0;
    requestedKind = 0;
    if (argc > 5) {
        JS_ToInt32(ctx, &requestedParent, argv[5]);
    }
    if (argc > 6) {
        JS_ToInt32(ctx, &requestedKind, argv[6]);
    }
    const TeskUiAabb box = {{floatArgument(ctx, argv[1]), floatArgument(ctx, argv[2])},
                            {floatArgument(ctx, argv[3]), floatArgument(ctx, argv[4])},
                            {0.0f, 0.0f},
                            {0.0f, 0.0f}};
    requestedBox = box;
    atomic_store(&madeElementId, 0);
    atomic_store(&requested, 1);
    return JS_UNDEFINED;
}

static JSValue madeElement(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    (void)argc;
    (void)argv;
    return JS_NewInt32(ctx, atomic_load(&madeElementId));
}

static JSValue resolves(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    uint32_t handle = 0;
    if (argc < 1 || JS_ToUint32(ctx, &handle, argv[0]) < 0) {
        return JS_EXCEPTION;
    }
    return JS_NewBool(ctx, vorel_renderable_resolve(handle) != NULL);
}

static int initModule(JSContext* ctx, JSModuleDef* module) {
    JS_SetModuleExport(ctx, module, "resolves", JS_NewCFunction(ctx, resolves, "resolves", 1));
    JS_SetModuleExport(ctx, module, "makeElement",
                       JS_NewCFunction(ctx, makeElement, "makeElement", 5));
    JS_SetModuleExport(ctx, module, "madeElement",
                       JS_NewCFunction(ctx, madeElement, "madeElement", 0));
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
        JS_AddModuleExport(ctx, instance.module, "makeElement");
        JS_AddModuleExport(ctx, instance.module, "madeElement");
        JS_AddModuleExport(ctx, instance.module, "resolves");
    }
    *out = &instance;
    return 0;
}
