/*
 * Lets scripts query their windows and set a window's UI scaling. Each function works in two
 * steps: a queued task calls the compositor and writes plain C++ data, then, for results that are
 * more than text, a second closure builds the script value from that data. The two closures share
 * the data through a shared_ptr, because both run after the registering lambda has returned.
 * Script values are thus touched only while arguments are read and while results are built, not in
 * the compositor step.
 */
#include "modules/compositor/WindowInformation.h"

#include "compositor/tesk_compositor.h"
#include "modules/compositor/ArrayBuilder.h"
#include "modules/compositor/ExportTable.h"
#include "modules/compositor/FixedText.h"
#include "modules/compositor/MainThreadResults.h"
#include "modules/compositor/ObjectBuilder.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Module {

namespace {

using Vorel::AsyncResult;

constexpr std::size_t scaleStatusCapacity = 512;

// Filled by tesk_set_ui_scaling through pointers to its members, then read when the result object
// is built.
struct UiScaling {
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
};

// The initial values are the defaults for members the script leaves out or gives as falsy.
struct UiScalingRequest {
    float referenceWidth = 1920.0f;
    float referenceHeight = 1080.0f;
    // -1 for a name the compositor does not know.
    int32_t mode = 0;
};

// The position in the list is the number sent to tesk_set_ui_scaling: "matchWidth" gives 2.
// Reordering the names would change what scripts select, and the loop bound must equal the number
// of names.
int32_t scalingMode(const std::string& name) {
    const char* const names[] = {"fixed", "expand", "matchWidth", "matchHeight"};
    for (int32_t mode = 0; mode < 4; ++mode) {
        if (name == names[mode]) {
            return mode;
        }
    }
    return -1;
}

// A member read only when it is truthy; the engine's errors pass on.
qjs::Value truthyMember(JSContext* ctx, JSValueConst options, const char* name) {
    // A string, number or other non-object is treated like missing options instead of raising an
    // error.
    if (!JS_IsObject(options)) {
        return qjs::Value::undefined(ctx);
    }
    qjs::Value member = qjs::Value::borrow(ctx, options).property(name);
    // Because the test is truthiness, a referenceWidth of 0, NaN or null counts as absent and
    // leaves 1920 in place.
    return qjs::Convert<bool>::fromJs(ctx, member.get()) ? member : qjs::Value::undefined(ctx);
}

// Null or undefined options read as {}.
UiScalingRequest readUiScaling(JSContext* ctx, JSValueConst options) {
    UiScalingRequest request;
    const qjs::Value width = truthyMember(ctx, options, "referenceWidth");
    if (!width.isUndefined()) {
        request.referenceWidth = qjs::Convert<float>::fromJs(ctx, width.get());
    }
    const qjs::Value height = truthyMember(ctx, options, "referenceHeight");
    if (!height.isUndefined()) {
        request.referenceHeight = qjs::Convert<float>::fromJs(ctx, height.get());
    }
    const qjs::Value mode = truthyMember(ctx, options, "mode");
    // A mode that is not a string is converted first, so the number 2 becomes "2", matches no name
    // and gives -1. Nothing is thrown for that here; setUiScaling refuses it later.
    request.mode = scalingMode(mode.isUndefined() ? "fixed" : mode.toString());
    return request;
}

qjs::Value windowInfoToJs(JSContext* ctx, const TeskWindowInfo& info) {
    ObjectBuilder object(ctx);
    object.flag("exists", info.exists != 0)
        .number("id", info.id)
        .integer("width", info.width)
        .integer("height", info.height)
        .integer("bufferScale", info.bufferScale)
        .real("fractionalScale", info.fractionalScale)
        .integer("x", info.x)
        .integer("y", info.y)
        .integer("outputLogicalX", info.outputLogicalX)
        .integer("outputLogicalY", info.outputLogicalY)
        .text("role", fixedText(info.role));
    // An empty anchor or edge is left out altogether, so scripts see undefined instead of an empty
    // string.
    const std::string anchor = fixedText(info.anchor);
    if (!anchor.empty()) {
        object.text("anchor", anchor);
    }
    const std::string edge = fixedText(info.edge);
    if (!edge.empty()) {
        object.text("edge", edge);
    }
    object.integer("exclusiveTop", info.exclusiveTop)
        .integer("exclusiveRight", info.exclusiveRight)
        .integer("exclusiveBottom", info.exclusiveBottom)
        .integer("exclusiveLeft", info.exclusiveLeft)
        .integer("onscreenX", info.onscreenX)
        .integer("onscreenY", info.onscreenY);
    return object.object;
}

// Asks twice: a call with no buffer gives the count, and a second one fills a vector of that size.
// With 3 windows, `ids` is resized to 3 before its data pointer is passed.
AsyncResult listWindows(std::vector<uint32_t>& ids) {
    ids.clear();
    const int32_t count = tesk_list_windows(nullptr, 0);
    if (count < 0) {
        return AsyncResult::failure("Failed to list windows");
    }
    // No windows is a success with an empty list, and the second call is skipped.
    if (count == 0) {
        return AsyncResult::success();
    }
    ids.resize(static_cast<std::size_t>(count));
    if (tesk_list_windows(ids.data(), count) < 0) {
        return AsyncResult::failure("Failed to list windows");
    }
    return AsyncResult::success();
}

AsyncResult scaleStatus(uint32_t id) {
    std::vector<char> buffer(scaleStatusCapacity, '\0');
    if (!tesk_get_scale_status(id, buffer.data(), buffer.size())) {
        return AsyncResult::failure("Failed to get scale status");
    }
    // The string stops at the first zero byte, so the unused rest of the 512-byte buffer does not
    // reach the script.
    return AsyncResult::success(std::string(buffer.data()));
}

AsyncResult setUiScaling(uint32_t id, const UiScalingRequest& request, UiScaling& scaling) {
    // Checked before the compositor is called, so an unknown name changes nothing and gets its own
    // message.
    if (request.mode < 0) {
        return AsyncResult::failure("Unknown UI scaling mode");
    }
    const bool applied =
        tesk_set_ui_scaling(id, request.mode, request.referenceWidth, request.referenceHeight,
                            &scaling.width, &scaling.height, &scaling.scale);
    return applied ? AsyncResult::success() : AsyncResult::failure("Could not set UI scaling");
}

} // namespace

void addWindowInformation(ExportTable& table, Vorel::Scripting& runtime) {
    Vorel::Scripting* r = &runtime;
    table.add("getWindowInfo", [r](uint32_t id) {
        // Written by the task and read by the closure that builds the result. Each call has its
        // own record, so overlapping requests do not mix.
        auto info = std::make_shared<TeskWindowInfo>();
        return r->enqueueAsyncTask(
            [id, info] {
                return onLiveWindow(id, [&] {
                    return tesk_get_window_info(id, info.get())
                               ? AsyncResult::success()
                               : AsyncResult::failure("Failed to get window info");
                });
            },
            [info](Vorel::Scripting& scripting, const AsyncResult&) {
                return windowInfoToJs(scripting.contextHandle(), *info);
            });
    });
    table.add("getScaleStatus", [r](uint32_t id) {
        return r->enqueueAsyncTask(
            [id] { return onLiveWindow(id, [id] { return scaleStatus(id); }); });
    });
    table.add("setUiScaling", [r](uint32_t id, qjs::Value options) {
        // Options are read during the call, while the script value and its context are at hand;
        // the task then carries only plain numbers. Errors raised by a getter come up here, before
        // anything is queued.
        const UiScalingRequest request = readUiScaling(r->contextHandle(), options.get());
        auto scaling = std::make_shared<UiScaling>();
        // The id goes straight to tesk_set_ui_scaling without onLiveWindow, so a refusal for the
        // window gives the general scaling message.
        return r->enqueueAsyncTask(
            [id, request, scaling] { return setUiScaling(id, request, *scaling); },
            [scaling](Vorel::Scripting& scripting, const AsyncResult&) {
                ObjectBuilder object(scripting.contextHandle());
                object.real("width", scaling->width)
                    .real("height", scaling->height)
                    .real("scale", scaling->scale);
                return object.object;
            });
    });
    table.add("listWindows", [r] {
        auto ids = std::make_shared<std::vector<uint32_t>>();
        return r->enqueueAsyncTask(
            [ids] { return listWindows(*ids); },
            [ids](Vorel::Scripting& scripting, const AsyncResult&) {
                ArrayBuilder array(scripting.contextHandle());
                for (const uint32_t id : *ids) {
                    // Ids are created as unsigned numbers, so one of 2^31 or more stays positive.
                    array.push(qjs::Value(scripting.contextHandle(),
                                          JS_NewUint32(scripting.contextHandle(), id)));
                }
                return array.array;
            });
    });
}

} // namespace Module
