/*
 * Gives scripts add, list and delete for the colour areas of a text element, each under a British
 * and an American spelling. Each outer lambda gets converted arguments and returns a closure that
 * makes the native call. Script values stay out of those closures: the colour is read before one
 * is built, and the listed areas become script objects in a separate converter.
 */
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiNativeCalls.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

bool isCharacterIndex(double index) {
    // 4294967295 is the largest uint32_t, so the casts made after this check are exact. 2.5, -1,
    // NaN and 4294967296 are refused; -0.0 passes and becomes 0.
    return std::isfinite(index) && index >= 0.0 && index <= 4294967295.0 &&
           index == std::floor(index);
}

void addColourAreaAdder(Scripting& runtime, qjs::Module& module) {
    addUiFunctionPair<uint32_t, int32_t, double, double, qjs::Value>(
        runtime, module, "addColourArea", "addColorArea",
        [](uint32_t window, int32_t element, double start, double end, const qjs::Value& given) {
            // Both arrive as double so that a fraction or an overflow is seen here, not lost in a
            // conversion. 0 and 4 pass; 4 and 4 are refused.
            if (!isCharacterIndex(start) || !isCharacterIndex(end) || start >= end) {
                throwRangeError(given.context(),
                                "Colour area requires integer indices with 0 <= start < end");
            }
            const TeskUiVec4 colour = readColourOrThrow(given.context(), given.get());
            const auto first = static_cast<uint32_t>(start);
            const auto last = static_cast<uint32_t>(end);
            // Captures numbers and the colour but not given, so no script value travels with the
            // work.
            return [=]() {
                uint32_t id = 0;
                if (uiNative().addTextColourArea(window, element, first, last, &id, colour) == 0) {
                    return elementCallFailure(window, notTextRenderable);
                }
                return AsyncResult::success(id);
            };
        });
}

qjs::Value areaObject(JSContext* ctx, const TeskUiTextColourArea& area) {
    const qjs::Value object(ctx, JS_NewObject(ctx));
    object.setProperty("id", qjs::Value(ctx, JS_NewFloat64(ctx, area.id)));
    object.setProperty("start",
                       qjs::Value(ctx, JS_NewFloat64(ctx, static_cast<double>(area.start))));
    object.setProperty("end", qjs::Value(ctx, JS_NewFloat64(ctx, static_cast<double>(area.end))));
    const qjs::Value colour(ctx, JS_NewArray(ctx));
    const float channels[] = {area.colour.x, area.colour.y, area.colour.z, area.colour.w};
    for (uint32_t channel = 0; channel < 4; ++channel) {
        // The channels x, y, z, w land at indices 0 to 3.
        JS_SetPropertyUint32(ctx, colour.get(), channel, JS_NewFloat64(ctx, channels[channel]));
    }
    object.setProperty("colour", colour);
    return object;
}

qjs::Value makeColourAreasValue(JSContext* ctx, const std::vector<TeskUiTextColourArea>& areas) {
    const qjs::Value array(ctx, JS_NewArray(ctx));
    for (uint32_t index = 0; index < areas.size(); ++index) {
        // JS_SetPropertyUint32 frees the value it is given, so release gives up ownership;
        // otherwise the object would be freed twice.
        JS_SetPropertyUint32(ctx, array.get(), index, areaObject(ctx, areas[index]).release());
    }
    return array;
}

// Asks for the count first, then copies that many.
AsyncResult listAreas(uint32_t window, int32_t element, std::vector<TeskUiTextColourArea>& areas) {
    size_t count = 0;
    if (uiNative().listTextColourAreas(window, element, nullptr, 0, &count) == 0) {
        return elementCallFailure(window, notTextRenderable);
    }
    areas.assign(count, TeskUiTextColourArea{});
    if (uiNative().listTextColourAreas(window, element, areas.data(), areas.size(), &count) == 0) {
        return AsyncResult::failure("Failed to list text colour areas");
    }
    // The count may change between the two calls: a buffer for 5 is cut to 3 if 3 are now
    // reported, and stays at 5 if 7 are.
    areas.resize(std::min(count, areas.size()));
    return AsyncResult::success();
}

void addColourAreaLister(Scripting& runtime, qjs::Module& module) {
    addUiFunctionPair<uint32_t, int32_t>(
        runtime, module, "listColourAreas", "listColorAreas", [](uint32_t window, int32_t element) {
            // Shared by both closures: the first fills the vector and the second reads it, after
            // this lambda has returned.
            auto areas = std::make_shared<std::vector<TeskUiTextColourArea>>();
            return ConvertedWork{[=]() { return listAreas(window, element, *areas); },
                                 [areas](Scripting& owner, const AsyncResult&) {
                                     return makeColourAreasValue(owner.contextHandle(), *areas);
                                 }};
        });
}

void addColourAreaDeleter(Scripting& runtime, qjs::Module& module) {
    addUiFunctionPair<uint32_t, int32_t, uint32_t>(
        runtime, module, "deleteColourArea", "deleteColorArea",
        [](uint32_t window, int32_t element, uint32_t area) {
            return [=]() {
                // A zero goes to booleanResult here, not to elementCallFailure as when adding or
                // listing.
                return booleanResult(uiNative().deleteTextColourArea(window, element, area));
            };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void addColourAreaBindings(Scripting& runtime, qjs::Module& module) {
    addColourAreaAdder(runtime, module);
    addColourAreaLister(runtime, module);
    addColourAreaDeleter(runtime, module);
}

} // namespace Module::UserInterfaceInternal
