/* A native module for scripts, "Module/pattern": `paintChecker(window, name,
 * size, cells)` fills a texture of the window with a checkerboard through the
 * host's render capability and answers a promise with true once the texture
 * holds it (false when the renderer refused). An element shows it by naming
 * the texture. */
#include "native/vorel_plugin.h"

#include <quickjs.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Set when the module is integrated and read on both threads. It may be null, which paintChecker
   checks before it submits anything. */
static const VorelRenderCapability* render;

/* One painting: made on the script thread, filled on the process thread,
 * settled and freed on the script thread. */
typedef struct Painting {
    /* The context and both functions belong to the script thread; paint leaves them alone, since a
       QuickJS context must not be used from two threads at once. */
    JSContext* ctx;
    JSValue resolve;
    JSValue reject;
    uint32_t window;
    char name[64];
    int32_t size;
    int32_t cells;
    int32_t done;
} Painting;

static void fill(uint8_t* pixels, int32_t size, int32_t cells) {
    static const uint8_t dark[4] = {0x1e, 0x66, 0xf5, 0xff};
    static const uint8_t light[4] = {0xfe, 0x64, 0x0b, 0xff};
    /* Whole pixels per square, at least 1, so more cells than pixels does not divide by zero
       below. A size of 10 with 4 cells gives squares of 2 pixels and therefore 5 to a side. */
    const int32_t cell = size / cells > 0 ? size / cells : 1;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            /* Column and row of the square are added, and an odd sum is light. With squares of 32
               pixels, pixel (40, 10) lies in square (1, 0) and is light. */
            const uint8_t* colour = ((x / cell + y / cell) % 2) ? light : dark;
            memcpy(pixels + ((size_t)y * (size_t)size + (size_t)x) * 4, colour, 4);
        }
    }
}

/* Process thread: the render capability's texture functions are called here. */
static void paint(void* user) {
    Painting* painting = user;
    uint8_t* pixels = malloc((size_t)painting->size * (size_t)painting->size * 4);
    /* done is still 0 from calloc, so the promise resolves with false. */
    if (!pixels) {
        return;
    }
    fill(pixels, painting->size, painting->cells);
    /* The calls run in order and stop at the first refusal: the texture must exist before it is
       filled, and a redraw is asked for once it holds the pixels. done becomes 1 when all three
       agree. */
    painting->done =
        render->create_texture_rgba(render->ctx, painting->window, painting->name, painting->size,
                                    painting->size, 0, 0) &&
        render->update_texture_rgba(render->ctx, painting->window, painting->name, pixels,
                                    painting->size * 4, painting->size, painting->size, 0, 0) &&
        render->request_window_render(render->ctx, painting->window);
    free(pixels);
}

/* Takes over value and the painting and frees both, so exactly one of painted and dropped may run
   for a painting. function is one of the two stored functions and is released with them, after the
   call. */
static void settle(Painting* painting, JSValue function, JSValue value) {
    JSValue result = JS_Call(painting->ctx, function, JS_UNDEFINED, 1, &value);
    JS_FreeValue(painting->ctx, result);
    JS_FreeValue(painting->ctx, value);
    JS_FreeValue(painting->ctx, painting->resolve);
    JS_FreeValue(painting->ctx, painting->reject);
    free(painting);
}

static void painted(void* user) {
    Painting* painting = user;
    settle(painting, painting->resolve, JS_NewBool(painting->ctx, painting->done));
}

static void dropped(void* user) {
    Painting* painting = user;
    JSValue error = JS_NewError(painting->ctx);
    JS_SetPropertyStr(painting->ctx, error, "message",
                      JS_NewString(painting->ctx, "paintChecker: the painting was dropped; is "
                                                  "the window still open?"));
    settle(painting, painting->reject, error);
}

static JSValue paintChecker(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    (void)self;
    uint32_t window = 0;
    int32_t size = 0;
    int32_t cells = 0;
    /* The tests run from left to right, so the arguments are read after their count is known and
       the ranges are tested on converted numbers. The upper limit keeps the pixel buffer at 64 MiB
       or less. */
    if (argc < 4 || JS_ToUint32(ctx, &window, argv[0]) || JS_ToInt32(ctx, &size, argv[2]) ||
        JS_ToInt32(ctx, &cells, argv[3]) || size < 1 || size > 4096 || cells < 1) {
        return JS_ThrowTypeError(ctx, "paintChecker(window, name, size, cells): size from 1 to "
                                      "4096 and at least one cell");
    }
    const char* name = JS_ToCString(ctx, argv[1]);
    if (!name) {
        return JS_EXCEPTION;
    }
    Painting* painting = calloc(1, sizeof *painting);
    if (!painting || strlen(name) >= sizeof painting->name) {
        free(painting);
        JS_FreeCString(ctx, name);
        return JS_ThrowRangeError(ctx, "paintChecker: the texture name is longer than 63 bytes");
    }
    /* The length check above leaves room for the terminator: 63 bytes and the zero fill the array
       exactly. */
    strcpy(painting->name, name);
    JS_FreeCString(ctx, name);
    JSValue functions[2];
    const JSValue promise = JS_NewPromiseCapability(ctx, functions);
    if (JS_IsException(promise)) {
        /* The painting holds no script values yet, so a plain free is enough here. */
        free(painting);
        return promise;
    }
    painting->ctx = ctx;
    painting->resolve = functions[0];
    painting->reject = functions[1];
    painting->window = window;
    painting->size = size;
    painting->cells = cells;
    /* When the work cannot be handed over, the painting is settled right here. The caller still
       gets a promise, already rejected, and not an exception. */
    if (!render || !render->submit(render->ctx, paint, painted, dropped, painting)) {
        dropped(painting);
    }
    return promise;
}

static int initModule(JSContext* ctx, JSModuleDef* module) {
    /* Runs when QuickJS instantiates the module. The name must match the one declared with
       JS_AddModuleExport, or setting the export fails. */
    return JS_SetModuleExport(ctx, module, "paintChecker",
                              JS_NewCFunction(ctx, paintChecker, "paintChecker", 4));
}

static VorelPluginInstance instance;

__attribute__((visibility("default"))) int32_t
vorel_plugin_integrate(JSContext* ctx, const char* specifier, const VorelPluginHostApi* host,
                       VorelPluginInstance** out) {
    /* A missing capability does not stop the module from loading; calls to paintChecker then
       reject their promises. */
    render = host->getCapability(host->ctx, "vorel.render", 2);
    JSModuleDef* module = JS_NewCModule(ctx, specifier, initModule);
    if (!module || JS_AddModuleExport(ctx, module, "paintChecker") < 0) {
        return 1;
    }
    const VorelPluginInstance made = {2, module, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
    /* Copied to static storage because the host receives a pointer to it that has to outlast this
       call. */
    instance = made;
    *out = &instance;
    return 0;
}
