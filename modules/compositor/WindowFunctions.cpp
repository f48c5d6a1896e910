/*
 * Registers the functions by which scripts change windows, set the cursor and input behaviour, and
 * query or release the session lock. Each table entry is a closure that receives converted
 * arguments, copies them into a task and returns what enqueueAsyncTask gives for it. Inside the
 * task, most window functions go through onLiveWindow before they reach the C function. The
 * outcome then becomes an AsyncResult: `reported` passes on what the C function returned, while
 * `confirmed` pairs it with a refusal message. The closures keep plain pointers to the runtime and
 * the compositor, so both must outlive the table's functions.
 */
#include "modules/compositor/WindowFunctions.h"

#include "app/Debug.h"
#include "compositor/SessionLockAccess.h"
#include "compositor/tesk_compositor.h"
#include "modules/compositor/ExportTable.h"
#include "modules/compositor/MainThreadResults.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Module {

namespace {

using Vorel::AsyncResult;

// Corner values are the sums of their two sides: top-left is 1 + 4 = 5 and bottom-right is 2 + 8 =
// 10.
struct NamedEdge {
    const char* name;
    uint32_t value;
};

// The xdg-shell resize edges.
constexpr NamedEdge resizeEdges[] = {{"top", 1},       {"bottom", 2},       {"left", 4},
                                     {"top-left", 5},  {"bottom-left", 6},  {"right", 8},
                                     {"top-right", 9}, {"bottom-right", 10}};

// The match is exact and case-sensitive, so "Top" or an empty name gives nullopt, which
// startResize turns into a failure.
std::optional<uint32_t> resizeEdge(const std::string& name) {
    for (const NamedEdge& edge : resizeEdges) {
        if (name == edge.name) {
            return edge.value;
        }
    }
    return std::nullopt;
}

// Layer-shell keyboard interactivity: anything not named is none.
uint32_t keyboardInteractivityMode(const std::string& name) {
    if (name == "exclusive") {
        return 1;
    }
    // A misspelt mode is not an error here: "on-demand" with a hyphen gives 0, just as "none"
    // does.
    return name == "on_demand" ? 2 : 0;
}

// The name is looked up inside the task, so an unknown edge comes back as a failed result instead
// of an exception, and the compositor is not asked to resize.
AsyncResult startResize(uint32_t id, const std::string& edgeName) {
    const std::optional<uint32_t> edge = resizeEdge(edgeName);
    if (!edge) {
        return AsyncResult::failure("Unknown resize edge");
    }
    return reported(tesk_start_window_resize(id, *edge));
}

// A refusal is logged because the C function gives only a bool, which does not tell the possible
// causes apart. The result is still passed on through `reported`.
AsyncResult setCursor(uint32_t id, const std::string& name) {
    const bool applied = tesk_set_cursor(id, name.c_str());
    if (!applied) {
        Vorel::Debug::stream(Vorel::Debug::Channel::Compositor)
            << "[compositor] set cursor: wayland-cursor theme unavailable, invalid theme, or "
               "pointer not ready; cursor not changed\n";
    }
    return reported(applied);
}

// A function of a live window whose promise takes what the C function reports.
template <typename Call>
qjs::Value reportOnWindow(Vorel::Scripting& runtime, uint32_t id, Call call) {
    // The outer closure copies `id` and `call` because it is run after this function returns. The
    // inner one refers to those copies, so it must be used only while the task is running.
    return runtime.enqueueAsyncTask(
        [id, call] { return onLiveWindow(id, [&] { return reported(call()); }); });
}

// A function of a live window that rejects with `refusal` when the C function refuses.
template <typename Call>
qjs::Value confirmOnWindow(Vorel::Scripting& runtime, uint32_t id, const char* refusal, Call call) {
    // `refusal` is stored as a pointer and not copied, so callers must pass text that outlives the
    // task, such as a string literal.
    return runtime.enqueueAsyncTask([id, refusal, call] {
        return onLiveWindow(id, [&] { return confirmed(call(), refusal); });
    });
}

void addToplevelRequests(ExportTable& table, Vorel::Scripting& runtime) {
    Vorel::Scripting* r = &runtime;
    table.add("setTitle", [r](uint32_t id, std::string title) {
        return reportOnWindow(*r, id,
                              [id, title] { return tesk_set_window_title(id, title.c_str()); });
    });
    table.add("setAppId", [r](uint32_t id, std::string appId) {
        return reportOnWindow(*r, id,
                              [id, appId] { return tesk_set_window_app_id(id, appId.c_str()); });
    });
    table.addPair("setMaximized", "setMaximised", [r](uint32_t id, bool maximized) {
        return reportOnWindow(*r, id,
                              [id, maximized] { return tesk_set_window_maximized(id, maximized); });
    });
    table.add("setFullscreen", [r](uint32_t id, bool fullscreen) {
        return reportOnWindow(
            *r, id, [id, fullscreen] { return tesk_set_window_fullscreen(id, fullscreen); });
    });
    table.addPair("minimize", "minimise", [r](uint32_t id) {
        return reportOnWindow(*r, id, [id] { return tesk_minimize_window(id); });
    });
    table.add("startMove", [r](uint32_t id) {
        return reportOnWindow(*r, id, [id] { return tesk_start_window_move(id); });
    });
    table.add("startResize", [r](uint32_t id, std::string edge) {
        // Does not use reportOnWindow, which wraps a C function's return value: startResize
        // already yields a finished AsyncResult with a failure of its own for unknown edges.
        return r->enqueueAsyncTask(
            [id, edge] { return onLiveWindow(id, [&] { return startResize(id, edge); }); });
    });
}

void addWindowSettings(ExportTable& table, Vorel::Scripting& runtime) {
    Vorel::Scripting* r = &runtime;
    table.add("destroyWindow", [r](uint32_t id) {
        return confirmOnWindow(*r, id, "Failed to destroy window",
                               [id] { return tesk_destroy_window(id); });
    });
    table.add("setWindowRenderingEnabled", [r](uint32_t id, bool enabled) {
        return confirmOnWindow(*r, id, "Failed to set window rendering enabled", [id, enabled] {
            return tesk_set_window_rendering_enabled(id, enabled);
        });
    });
    table.addPair("setClearColor", "setClearColour",
                  [r](uint32_t id, float red, float green, float blue, float alpha) {
                      // Copies the id and the four colour components, which are handed to the
                      // compositor without a range check here.
                      return confirmOnWindow(*r, id, "Failed to set clear color", [=] {
                          return tesk_set_window_clear_color(id, red, green, blue, alpha);
                      });
                  });
    table.add("resizeWindow", [r](uint32_t id, int32_t width, int32_t height) {
        return confirmOnWindow(*r, id, "Failed to resize window",
                               [=] { return tesk_resize_window(id, width, height); });
    });
    table.add("focusWindow", [r](uint32_t id) {
        // There is no onLiveWindow step, so the id goes straight to tesk_focus_window and a
        // refusal, whatever its cause, gives this one message.
        return r->enqueueAsyncTask([id] {
            return confirmed(tesk_focus_window(id), "Raw window cannot receive keyboard focus");
        });
    });
    table.add("setCursor", [r](uint32_t id, std::string name) {
        // setCursor writes its own log line and returns an AsyncResult, so it is queued directly
        // instead of through confirmOnWindow.
        return r->enqueueAsyncTask(
            [id, name] { return onLiveWindow(id, [&] { return setCursor(id, name); }); });
    });
    table.add("cleanup", [r] {
        // Acts on the compositor as a whole, so there is no window id to check first.
        return r->enqueueAsyncTask(
            [] { return confirmed(tesk_cleanup_compositor(), "Failed to cleanup compositor"); });
    });
}

void addInputSettings(ExportTable& table, Vorel::Scripting& runtime) {
    Vorel::Scripting* r = &runtime;
    table.add("setKeyboardInteractivity", [r](uint32_t id, std::string mode) {
        // The mode is translated during the script's call, so the task carries only the number and
        // not the string.
        const uint32_t value = keyboardInteractivityMode(mode);
        return reportOnWindow(*r, id,
                              [id, value] { return tesk_set_keyboard_interactivity(id, value); });
    });
    table.add("setPointerEvents", [r](uint32_t id, bool enabled) {
        return reportOnWindow(*r, id,
                              [id, enabled] { return tesk_set_pointer_events(id, enabled); });
    });
    table.add("elevateWindow", [r](uint32_t id) {
        return reportOnWindow(*r, id, [id] { return tesk_elevate_window(id); });
    });
    table.add("lowerWindow", [r](uint32_t id) {
        return reportOnWindow(*r, id, [id] { return tesk_lower_window(id); });
    });
}

void addSessionLock(ExportTable& table, Vorel::Scripting& runtime, Tesk::Compositor& compositor) {
    Vorel::Scripting* r = &runtime;
    Tesk::Compositor* c = &compositor;
    table.add("sessionLockState", [r, c] {
        // Reading the state is reported as a success whatever the state is; only unlockSession
        // below can refuse.
        return r->enqueueAsyncTask(
            [c] { return AsyncResult::success(Tesk::sessionLockState(*c)); });
    });
    table.add("unlockSession", [r, c] {
        // The lock belongs to the compositor and not to a window, so the task captures only the
        // compositor pointer.
        return r->enqueueAsyncTask([c] {
            return confirmed(Tesk::unlockSession(*c), "No confirmed session lock to unlock");
        });
    });
}

} // namespace

void addWindowFunctions(ExportTable& table, Vorel::Scripting& runtime,
                        Tesk::Compositor& compositor) {
    addToplevelRequests(table, runtime);
    addWindowSettings(table, runtime);
    addInputSettings(table, runtime);
    addSessionLock(table, runtime, compositor);
}

} // namespace Module
