/*
 * Binds the script functions that restyle circle, panel, box and sprite elements, plus one that
 * returns a renderable handle. The outer lambda of a binding takes the script's arguments and
 * returns a second lambda holding plain C++ copies, which makes the native call through uiNative()
 * and turns its outcome into a result. Anything that needs a JSContext is therefore read in the
 * outer part. registerUiRenderBindings joins these setters with the texture, shader, geometry and
 * text registrations on one module.
 */
#include "modules/ui/OptionValues.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiNativeCalls.h"
#include "native/UiRecords.h"

#include <algorithm>
#include <array>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

constexpr const char* notCircle = "Element is not a circle renderable";
constexpr const char* notPanel = "Element is not a panel renderable";

// Registers one setter under two spellings. The member pointer's type comes from the box colour
// function, so a circle or panel setter fits here only while its C function keeps that same
// signature.
void addColourSetter(Scripting& runtime, qjs::Module& module, const char* british,
                     const char* american, SetterOf<decltype(&tesk_ui_set_box_colour)> setter,
                     const char* failure) {
    addUiFunctionPair<uint32_t, int32_t, qjs::Value>(
        runtime, module, british, american,
        [=](uint32_t window, int32_t element, const qjs::Value& given) {
            // The colour is read while the script value and its context are at hand. A bad colour
            // throws here, so no native call is made for it.
            const TeskUiVec4 colour = readColourOrThrow(given.context(), given.get());
            // Captures by copy, so the work holds no reference to `given` or to this lambda's
            // locals, which are gone once it has been returned.
            return [=]() {
                return checkedResult((uiNative().*setter)(window, element, colour), window,
                                     failure);
            };
        });
}

// A checked shape setter passing its converted value on unchanged.
template <typename Value, typename Setter>
void addShapeSetter(Scripting& runtime, qjs::Module& module, const char* name,
                    SetterOf<Setter> setter, const char* failure) {
    // `Value` is both the type asked of the script argument and the type handed to the native
    // setter, so it has to match the C function's last parameter: float for the circle's inset,
    // start and end, int32_t for its resolution and for the sprite frame.
    addUiFunction<uint32_t, int32_t, Value>(
        runtime, module, name, [=](uint32_t window, int32_t element, Value value) {
            return [=]() {
                return checkedResult((uiNative().*setter)(window, element, value), window, failure);
            };
        });
}

// "top", "right", "bottom", "left": truthy ones by ToInt32, never below 0.
std::array<uint32_t, 4> readSlice(JSContext* ctx, JSValueConst slice) {
    // Starts at zero, so an edge that is missing or falsy stays 0.
    std::array<uint32_t, 4> edges{};
    const char* const keys[] = {"top", "right", "bottom", "left"};
    for (size_t edge = 0; edge < edges.size(); ++edge) {
        if (const auto given = truthyObjectProperty(ctx, slice, keys[edge])) {
            // The clamp comes before the cast, since a negative number cast to uint32_t would
            // become a huge edge. For example {top: 4, left: -2} gives {4, 0, 0, 0}.
            edges[edge] = static_cast<uint32_t>(
                std::max(qjs::Convert<int32_t>::fromJs(ctx, given->get()), 0));
        }
    }
    return edges;
}

void addCircleSetters(Scripting& runtime, qjs::Module& module) {
    addShapeSetter<float, decltype(&tesk_ui_set_circle_inset)>(
        runtime, module, "setCircleInset", &UiNativeCalls::setCircleInset, notCircle);
    addShapeSetter<float, decltype(&tesk_ui_set_circle_start)>(
        runtime, module, "setCircleStart", &UiNativeCalls::setCircleStart, notCircle);
    addShapeSetter<float, decltype(&tesk_ui_set_circle_end)>(
        runtime, module, "setCircleEnd", &UiNativeCalls::setCircleEnd, notCircle);
    addShapeSetter<int32_t, decltype(&tesk_ui_set_circle_resolution)>(
        runtime, module, "setCircleResolution", &UiNativeCalls::setCircleResolution, notCircle);
    addUiFunction<uint32_t, int32_t, AABB>(
        runtime, module, "setCircleRect", [](uint32_t window, int32_t element, AABB box) {
            // Converted to the C record before the work is made, so the work carries a plain copy
            // of the box.
            const TeskUiAabb record = Vorel::UiRecords::toRecord(box);
            return [=]() {
                return checkedResult(uiNative().setCircleRect(window, element, record), window,
                                     notCircle);
            };
        });
}

// The work finds the renderable itself; the handle belongs to the runtime
// whose renderable scope the work runs under.
void addRenderableHandleGetter(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t>(
        runtime, module, "getRenderable", [](uint32_t window, int32_t element) {
            return [=]() {
                const uint32_t handle = uiNative().registerElementRenderable(window, element);
                // Zero means that no handle was given out and becomes a failure. Other handles go
                // to the script as int32_t, the number type used here for success.
                return handle == 0 ? AsyncResult::failure("")
                                   : AsyncResult::success(static_cast<int32_t>(handle));
            };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void addSpriteAndSliceBindings(Scripting& runtime, qjs::Module& module) {
    addShapeSetter<int32_t, decltype(&tesk_ui_set_sprite_frame)>(
        runtime, module, "setSpriteFrame", &UiNativeCalls::setSpriteFrame,
        "Element is not a sprite renderable");
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setPanelSlice",
        [](uint32_t window, int32_t element, const qjs::Value& given) {
            // The array keeps the order top, right, bottom, left, and the native call below takes
            // its four edges in that same order. Reordering the keys in readSlice would silently
            // swap edges here.
            const std::array<uint32_t, 4> edges = readSlice(given.context(), given.get());
            return [=]() {
                return checkedResult(uiNative().setPanelSlice(window, element, edges[0], edges[1],
                                                              edges[2], edges[3]),
                                     window, notPanel);
            };
        });
}

void addShapeBindings(Scripting& runtime, qjs::Module& module) {
    addColourSetter(runtime, module, "setCircleColour", "setCircleColor",
                    &UiNativeCalls::setCircleColour, notCircle);
    addColourSetter(runtime, module, "setPanelColour", "setPanelColor",
                    &UiNativeCalls::setPanelColour, notPanel);
    addColourSetter(runtime, module, "setBoxColour", "setBoxColor", &UiNativeCalls::setBoxColour,
                    "Element is not a box renderable");
    addCircleSetters(runtime, module);
    addRenderableHandleGetter(runtime, module);
}

// The single entry point for the rendering functions. A new group of them has to be called from
// here to reach the script module.
void registerUiRenderBindings(Scripting& runtime, qjs::Module& module) {
    addTextureShaderBindings(runtime, module);
    registerUiGeometryBinding(runtime, module);
    addShaderParamsBindings(runtime, module);
    addSpriteAndSliceBindings(runtime, module);
    addTextBindings(runtime, module);
    addShapeBindings(runtime, module);
}

} // namespace Module::UserInterfaceInternal
