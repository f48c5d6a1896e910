/*
 * Exposes the image operations to scripts as the module "Tesk/Image". Each function converts its
 * leading ids or key, lets a reader or key call turn the arguments into a Work, and returns to the
 * script what enqueue gives for it. Three wrappers cover the argument shapes, so a new operation
 * with one of these shapes needs just a reader and a line in the registration.
 */
#include "images/ImageModule.h"

#include "images/ImageScriptReaders.h"
#include "images/ImageScriptTasks.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Context.h"
#include "scripting/qjs/Function.h"

#include <string>

namespace Module {

namespace {

namespace Readers = Vorel::ImageScriptReaders;

using Readers::Work;
using Vorel::ImageScriptTasks::enqueue;
using OptionsReader = Work (*)(JSContext*, uint32_t, JSValueConst);
using KeyCall = Work (*)(uint32_t, std::string);

// windowId, options: the window id is converted before the second argument is counted.
qjs::Value optionsFunction(Vorel::Scripting& runtime, const char* name, OptionsReader reader) {
    // The function keeps a reference to the runtime, so the runtime must outlive it.
    return qjs::newRawFunction(
        runtime.contextHandle(), name, 2,
        [&runtime, reader](JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
            const auto windowId = qjs::convertCounted<uint32_t>(ctx, argc, argv, 0, 2);
            // Checked before argv[1] is touched. A lone window id that cannot be converted thus
            // fails for its conversion, not for the missing options.
            qjs::requireArguments(ctx, argc, 2);
            // The options are read during the call itself, before the work is queued. release
            // gives the reference up to the engine, which owns what a native function returns.
            return enqueue(runtime, reader(ctx, windowId, argv[1])).release();
        });
}

// windowId, key: the key is its ToString, whatever its type.
qjs::Value keyFunction(Vorel::Scripting& runtime, const char* name, KeyCall call) {
    return qjs::newRawFunction(
        runtime.contextHandle(), name, 2,
        [&runtime, call](JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
            const auto windowId = qjs::convertCounted<uint32_t>(ctx, argc, argv, 0, 2);
            // Converted to a std::string here, so the work holds its own copy and no script value.
            auto key = qjs::convertCounted<std::string>(ctx, argc, argv, 1, 2);
            return enqueue(runtime, call(windowId, std::move(key))).release();
        });
}

// windowId, elementId, options.
qjs::Value renderFunction(Vorel::Scripting& runtime) {
    return qjs::newRawFunction(
        runtime.contextHandle(), "render", 3,
        [&runtime](JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
            const auto windowId = qjs::convertCounted<uint32_t>(ctx, argc, argv, 0, 3);
            const auto elementId = qjs::convertCounted<int32_t>(ctx, argc, argv, 1, 3);
            // Both ids are converted before this count, so their errors come first, from left to
            // right.
            qjs::requireArguments(ctx, argc, 3);
            return enqueue(runtime, Readers::render(ctx, windowId, elementId, argv[2])).release();
        });
}

} // namespace

// The functions reach windows, images and elements through the image calls
// only, so the compositor, assets and registry are not kept.
void Image(Vorel::Scripting& runtime, Tesk::Compositor&, Vorel::Assets&, Vorel::UiRegistry&) {
    // These names are what scripts import; renaming one breaks the scripts that use it.
    runtime.context()
        .addModule("Tesk/Image")
        .add("load", optionsFunction(runtime, "load", &Readers::load))
        .add("resize", optionsFunction(runtime, "resize", &Readers::resize))
        .add("blur", optionsFunction(runtime, "blur", &Readers::blur))
        .add("crop", optionsFunction(runtime, "crop", &Readers::crop))
        .add("gradient", optionsFunction(runtime, "gradient", &Readers::gradient))
        .add("encode", optionsFunction(runtime, "encode", &Readers::encode))
        .add("perceptualHash", optionsFunction(runtime, "perceptualHash", &Readers::perceptualHash))
        .add("destroy", keyFunction(runtime, "destroy", &Readers::destroy))
        .add("unload", keyFunction(runtime, "unload", &Readers::unload))
        .add("render", renderFunction(runtime));
}

} // namespace Module
