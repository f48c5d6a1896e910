/*
 * Offers screen capture to scripts as an asynchronous function. The options are read while the
 * script's call is still running; the capture itself waits in a closure that is handed to the
 * image tasks and carries its own copy of everything it needs.
 */
#include "images/ScreenshotModule.h"

#include "images/ImageCalls.h"
#include "images/ImageOptions.h"
#include "images/ImageScriptReaders.h"
#include "images/ImageScriptTasks.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Context.h"
#include "scripting/qjs/Function.h"

#include <string>

namespace Module {

namespace {

Vorel::ImageJobQueue::Begin readCapture(JSContext* ctx, uint32_t windowId, JSValueConst options) {
    const Vorel::ImageOptions read(ctx, options);
    std::string id = read.text("id", "default");
    std::string display = read.text("display", "");
    std::string source = read.text("source", "wayland");
    // A cursor option that cannot be read shows no cursor.
    const bool cursor = read.truthy("cursor").has_value();
    const bool mipmaps = read.flag("mipmaps", true);
    if (source != "wayland" && source != "vulkan") {
        Vorel::ImageScriptReaders::refuse(ctx, "Unsupported screenshot source");
    }
    // Captured by copy, since these locals are gone by the time the job begins; the c_str()
    // pointers below point into the closure's own strings.
    return [=]() -> Vorel::ImageJobQueue::Begun {
        // The window can be destroyed between the script's call and this moment, so its id is
        // checked here.
        if (!Vorel::ImageScriptTasks::windowLives(windowId)) {
            return Vorel::AsyncResult::failure("Window does not exist");
        }
        return Vorel::AsyncResult::success(Vorel::ImageCalls::screenshot(
            windowId, id.c_str(), source.c_str(), display.c_str(), cursor, mipmaps));
    };
}

} // namespace

// The capture reaches the window through the image calls only, so the
// compositor is not kept.
void Screenshot(Vorel::Scripting& runtime, Tesk::Compositor&) {
    runtime.context()
        .addModule("Tesk/Screenshot")
        .add("capture",
             qjs::newRawFunction(
                 runtime.contextHandle(), "capture", 2,
                 [&runtime](JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
                     const auto windowId = qjs::convertCounted<uint32_t>(ctx, argc, argv, 0, 2);
                     // Has to come before argv[1] is read below.
                     qjs::requireArguments(ctx, argc, 2);
                     // A raw function returns a plain JSValue whose reference passes to the
                     // engine, so the wrapper gives up its ownership with release().
                     return Vorel::ImageScriptTasks::enqueue(
                                runtime, readCapture(ctx, windowId, argv[1]))
                         .release();
                 }));
}

} // namespace Module
