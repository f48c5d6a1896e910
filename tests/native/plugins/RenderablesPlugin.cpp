// A native module in C++ written against the engine's renderable classes: it
// makes texts and tile maps, registers them under the calling thread's
// scope and changes them through their handles on the process thread.
//   makeText(), makeTiles(columns, rows): a new handle (0 on failure);
//   release(handle): unregisters it;
//   showText(handle, window, font, string, size): a promise of
//     "FONT STRING LINES WIDTH ADVANCE", the font and string results, the
//     measured line count, width and line advance (0 0 0 when the text cannot
//     be measured), or a rejection when the run was cancelled.
// A module that never releases its handles leaves them to the runtime.
#include "native/vorel_plugin.h"
#include "native/vorel_renderable.h"
#include "scene/Text.h"
#include "scene/TileMap.h"

#include <quickjs.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const VorelRenderCapability* render = nullptr;

uint32_t registered(std::shared_ptr<Vorel::Renderable> renderable) {
    const VorelRenderableRef held = std::move(renderable);
    return vorel_renderable_register(&held);
}

uint32_t handleArgument(JSContext* ctx, JSValueConst value) {
    uint32_t handle = 0;
    JS_ToUint32(ctx, &handle, value);
    return handle;
}

JSValue makeText(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return JS_NewUint32(ctx, registered(std::make_shared<Vorel::Text>()));
}

JSValue makeTiles(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    double columns = 0.0;
    double rows = 0.0;
    if (argc < 2 || JS_ToFloat64(ctx, &columns, argv[0]) || JS_ToFloat64(ctx, &rows, argv[1]) ||
        !(columns >= 1.0 && columns <= 256.0 && rows >= 1.0 && rows <= 256.0)) {
        return JS_ThrowRangeError(ctx, "makeTiles(columns, rows) takes 1 to 256 of each");
    }
    auto tiles = std::make_shared<Vorel::TileMap>();
    tiles->setMapShape(glm::vec2(static_cast<float>(columns), static_cast<float>(rows)));
    tiles->setMapData(std::vector<std::uint16_t>(static_cast<size_t>(columns * rows), 0));
    return JS_NewUint32(ctx, registered(std::move(tiles)));
}

JSValue release(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (argc > 0) {
        vorel_renderable_unregister(handleArgument(ctx, argv[0]));
    }
    return JS_UNDEFINED;
}

// One showText call: made on the script thread, run on the process thread,
// settled and freed on the script thread.
struct TextRun {
    JSContext* ctx;
    JSValue settle[2];
    uint32_t handle;
    uint32_t window;
    std::string font;
    std::string string;
    uint32_t size;
    std::string outcome;
};

void runText(void* user) {
    auto& run = *static_cast<TextRun*>(user);
    const int font = vorel_renderable_set_text_font(run.handle, run.window, run.font.c_str());
    const int string = vorel_renderable_set_text_string(run.handle, run.string.c_str()) &&
                       vorel_renderable_set_text_size(run.handle, run.size);
    TeskUiTextMetrics metrics{};
    vorel_renderable_measure_text(run.handle, &metrics);
    run.outcome = std::to_string(font) + " " + std::to_string(string) + " " +
                  std::to_string(metrics.lineCount) + " " +
                  std::to_string(static_cast<int>(metrics.size.x)) + " " +
                  std::to_string(static_cast<int>(metrics.lineAdvance));
}

void settle(void* user, int which, const char* value) {
    const std::unique_ptr<TextRun> run(static_cast<TextRun*>(user));
    JSValue argument = JS_NewString(run->ctx, value);
    JS_FreeValue(run->ctx, JS_Call(run->ctx, run->settle[which], JS_UNDEFINED, 1, &argument));
    JS_FreeValue(run->ctx, argument);
    JS_FreeValue(run->ctx, run->settle[0]);
    JS_FreeValue(run->ctx, run->settle[1]);
}

void completeText(void* user) {
    settle(user, 0, static_cast<TextRun*>(user)->outcome.c_str());
}

void cancelText(void* user) {
    settle(user, 1, "cancelled");
}

std::string stringArgument(JSContext* ctx, JSValueConst value) {
    const char* text = JS_ToCString(ctx, value);
    std::string copied = text ? text : "";
    JS_FreeCString(ctx, text);
    return copied;
}

JSValue showText(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    if (argc < 5 || !render) {
        return JS_ThrowTypeError(ctx, "showText(handle, window, font, string, size)");
    }
    auto run = std::make_unique<TextRun>(TextRun{ctx,
                                                 {JS_UNDEFINED, JS_UNDEFINED},
                                                 handleArgument(ctx, argv[0]),
                                                 handleArgument(ctx, argv[1]),
                                                 stringArgument(ctx, argv[2]),
                                                 stringArgument(ctx, argv[3]),
                                                 handleArgument(ctx, argv[4]),
                                                 {}});
    const JSValue promise = JS_NewPromiseCapability(ctx, run->settle);
    if (JS_IsException(promise)) {
        return promise;
    }
    TextRun* submitted = run.release();
    if (!render->submit(render->ctx, runText, completeText, cancelText, submitted)) {
        settle(submitted, 1, "refused");
    }
    return promise;
}

struct Function {
    const char* name;
    JSCFunction* call;
    int length;
};

const Function functions[] = {
    {"makeText", makeText, 0},
    {"makeTiles", makeTiles, 2},
    {"release", release, 1},
    {"showText", showText, 5},
};

int setExports(JSContext* ctx, JSModuleDef* module) {
    for (const Function& function : functions) {
        JS_SetModuleExport(ctx, module, function.name,
                           JS_NewCFunction(ctx, function.call, function.name, function.length));
    }
    return 0;
}

VorelPluginInstance instance{};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t
vorel_plugin_integrate(JSContext* ctx, const char* specifier, const VorelPluginHostApi* host,
                       VorelPluginInstance** out) {
    render = static_cast<const VorelRenderCapability*>(host->getCapability(host->ctx,
                                                                            "vorel.render", 2));
    instance.version = 2;
    instance.module = JS_NewCModule(ctx, specifier, setExports);
    for (const Function& function : functions) {
        if (instance.module) {
            JS_AddModuleExport(ctx, instance.module, function.name);
        }
    }
    *out = &instance;
    return 0;
}
