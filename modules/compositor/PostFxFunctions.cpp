/*
 * Registers the script functions that change a window's post-processing. Each call first turns its
 * script values into plain C++ data, then queues a task that holds copies of that data and returns
 * the task's promise. Script values never enter a task. The functions keep plain pointers to the
 * runtime and the compositor, so both must outlive the table's functions.
 */
#include "modules/compositor/PostFxFunctions.h"

#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "modules/compositor/ExportTable.h"
#include "modules/compositor/MainThreadResults.h"
#include "modules/compositor/PostFxReader.h"
#include "modules/compositor/WindowPostFx.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <string>

namespace Module {

namespace {

using Vorel::AsyncResult;

// With the window's renderer: what `change` does to the window, then true;
// without: "Window does not exist".
template <typename Change>
AsyncResult onRenderedWindow(Tesk::Compositor& compositor, uint32_t id, Change change) {
    // The window is looked up when the task runs, not when the script called, because it may have
    // gone in between. `change` can therefore use the renderer without testing it.
    Vorel::Window* window = compositor.getWindow(id);
    if (window == nullptr || !window->renderer) {
        return AsyncResult::failure("Window does not exist");
    }
    change(*window);
    return AsyncResult::success(true);
}

} // namespace

void addPostFxFunctions(ExportTable& table, Vorel::Scripting& runtime,
                        Tesk::Compositor& compositor) {
    Vorel::Scripting* r = &runtime;
    Tesk::Compositor* c = &compositor;
    table.add("setPostFx", [r, c](uint32_t id, qjs::Value value) {
        // Reading happens before queueing, so a value that throws fails the call itself and no
        // task is queued.
        const Vorel::PostFxConfig config = readPostFxConfig(r->contextHandle(), value.get());
        return r->enqueueAsyncTask([c, id, config] {
            return onRenderedWindow(
                *c, id, [&](Vorel::Window& window) { applyPostFxConfig(window, config); });
        });
    });
    table.add("setPostFxEnabled", [r](uint32_t id, bool enabled) {
        // A zero from the C function resolves the promise with false; it does not reject it.
        return r->enqueueAsyncTask(
            [id, enabled] { return reported(tesk_set_window_postfx_enabled(id, enabled) != 0); });
    });
    table.add("setPostFxPassEnabled", [r](uint32_t id, std::string passId, bool enabled) {
        return r->enqueueAsyncTask([id, passId, enabled] {
            return reported(tesk_set_window_postfx_pass_enabled(id, passId.c_str(), enabled) != 0);
        });
    });
    table.add("setPostFxParam", [r, c](uint32_t id, std::string passId, std::string name,
                                       qjs::Value value) {
        const Vorel::PostFxParamValue param = readPostFxParamValue(r->contextHandle(), value.get());
        return r->enqueueAsyncTask([c, id, passId, name, param] {
            return onRenderedWindow(*c, id, [&](Vorel::Window& window) {
                // The renderer gets the value first, then the window's own list of passes records
                // the same value, so the two stay in step. Changing only one of them would let the
                // stored passes differ from what is drawn.
                window.renderer->set_post_fx_param(passId, name, param);
                storePostFxParams(window.postFxPasses, passId, {{name, param}});
            });
        });
    });
    table.add("patchPostFxParams", [r, c](uint32_t id, std::string passId, qjs::Value value) {
        const Vorel::PostFxParams params = readPostFxParams(r->contextHandle(), value.get());
        return r->enqueueAsyncTask([c, id, passId, params] {
            return onRenderedWindow(*c, id, [&](Vorel::Window& window) {
                window.renderer->patch_post_fx_params(passId, params);
                storePostFxParams(window.postFxPasses, passId, params);
            });
        });
    });
}

} // namespace Module
