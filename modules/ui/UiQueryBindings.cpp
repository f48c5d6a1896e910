/*
 * Answers script questions about elements, such as bounds, sizes, text metrics, caret positions
 * and text hits, and sets font options. A query allocates a zeroed record shared by two steps: the
 * work has the C function fill it, and the converter then builds the script value from it.
 * Arguments are converted before the work is queued, and script objects are made only in the
 * converter, which has the runtime's context.
 */
#include "modules/ui/OptionValues.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiNativeCalls.h"

#include <memory>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

qjs::Value numberValue(JSContext* ctx, double number) {
    return qjs::Value(ctx, JS_NewFloat64(ctx, number));
}

// A NaN coordinate makes the point (0, 0).
qjs::Value pointObject(JSContext* ctx, TeskUiPoint given) {
    // Goes through Point rather than using the record's numbers directly, since Point is what
    // settles NaN coordinates.
    const Point point(given.x, given.y);
    const qjs::Value object(ctx, JS_NewObject(ctx));
    object.setProperty("x", numberValue(ctx, point.x));
    object.setProperty("y", numberValue(ctx, point.y));
    return object;
}

// The box of the record's two corners; its own centre and size are not read.
qjs::Value boundsObject(JSContext* ctx, const TeskUiAabb& record) {
    const Point a(record.min.x, record.min.y);
    const Point b(record.max.x, record.max.y);
    // Sorts each axis by itself, so swapped corners still give a proper box. Corners (10, 20) and
    // (4, 50) give min (4, 20) and max (10, 50).
    const Point min(std::min(a.x, b.x), std::min(a.y, b.y));
    const Point max(std::max(a.x, b.x), std::max(a.y, b.y));
    const Point size(max.x - min.x, max.y - min.y);
    // Half the size from the lower corner: min (4, 20) with size (6, 30) gives (7, 35).
    const Point centre(min.x + size.x * 0.5f, min.y + size.y * 0.5f);
    const qjs::Value object(ctx, JS_NewObject(ctx));
    object.setProperty("min", pointObject(ctx, {min.x, min.y}));
    object.setProperty("max", pointObject(ctx, {max.x, max.y}));
    object.setProperty("centre", pointObject(ctx, {centre.x, centre.y}));
    // The same point under the other spelling. It is a separate object, so a script that changes
    // one does not change the other.
    object.setProperty("center", pointObject(ctx, {centre.x, centre.y}));
    object.setProperty("size", pointObject(ctx, {size.x, size.y}));
    return object;
}

qjs::Value metricsObject(JSContext* ctx, const TeskUiTextMetrics& metrics) {
    const qjs::Value object(ctx, JS_NewObject(ctx));
    object.setProperty("size", pointObject(ctx, metrics.size));
    object.setProperty("lineAdvance", numberValue(ctx, metrics.lineAdvance));
    // The count becomes a script number through double, like the other metrics.
    object.setProperty("lineCount", numberValue(ctx, metrics.lineCount));
    return object;
}

// A query: the work lets the C function fill a zeroed record (left zero when
// it fails), and the converter builds the script value from it.
template <typename Record, typename Call, typename Build>
ConvertedWork query(Call call, Build build) {
    // The empty parentheses zero the record. Both lambdas hold the pointer, so the record outlives
    // the work and is there for the converter.
    auto record = std::make_shared<Record>();
    return ConvertedWork{[record, call]() {
                             // The C function's answer is dropped and the query succeeds either
                             // way; a script sees a failed query as zeros, not as an error.
                             call(record.get());
                             return AsyncResult::success();
                         },
                         [record, build](Scripting& owner, const AsyncResult&) {
                             return build(owner.contextHandle(), *record);
                         }};
}

void addBoundsQuery(Scripting& runtime, qjs::Module& module, const char* name,
                    decltype(&tesk_ui_get_element_frame) UiNativeCalls::*function) {
    // Captures the member pointer and not the function behind it, so the table is looked up when
    // the work runs and an override in place then is honoured.
    addUiFunction<uint32_t, int32_t>(
        runtime, module, name, [function](uint32_t window, int32_t element) {
            return query<TeskUiAabb>(
                [=](TeskUiAabb* out) { (uiNative().*function)(window, element, out); },
                &boundsObject);
        });
}

void addPointQueries(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t>(
        runtime, module, "getRenderableSize", [](uint32_t window, int32_t element) {
            return query<TeskUiPoint>(
                [=](TeskUiPoint* out) { uiNative().getRenderableSize(window, element, out); },
                &pointObject);
        });
    addUiFunction<uint32_t, int32_t>(
        runtime, module, "measureText", [](uint32_t window, int32_t element) {
            return query<TeskUiTextMetrics>(
                [=](TeskUiTextMetrics* out) { uiNative().measureText(window, element, out); },
                &metricsObject);
        });
    addUiFunction<uint32_t, int32_t, int32_t>(
        runtime, module, "getTextCaretPosition",
        [](uint32_t window, int32_t element, int32_t index) {
            // Sign-extended: a negative index is past the end, where the caret stops.
            const auto character = static_cast<size_t>(static_cast<int64_t>(index));
            // An index of 3 stays 3, while -1 becomes the largest size_t.
            return query<TeskUiPoint>(
                [=](TeskUiPoint* out) {
                    uiNative().getTextCaretPosition(window, element, character, out);
                },
                &pointObject);
        });
    addUiFunction<uint32_t, int32_t, Point>(
        runtime, module, "hitTestText", [](uint32_t window, int32_t element, Point point) {
            // The record here is a bare index, which stays 0 if the C function writes nothing.
            return query<size_t>(
                [=](size_t* out) {
                    uiNative().hitTestText(window, element, out, TeskUiPoint{point.x, point.y});
                },
                [](JSContext* ctx, size_t index) {
                    // Narrowed to 32 bits, so the index is exact up to 2147483647.
                    return qjs::Value(ctx, JS_NewInt32(ctx, static_cast<int32_t>(index)));
                });
        });
}

// A missing option takes its default; any other value its truthiness.
bool fontOption(JSContext* ctx, JSValueConst options, const char* name, bool otherwise) {
    const qjs::Value value = optionProperty(ctx, options, name);
    // Null is treated as missing, so a script can pass null to get the default. Values such as 0
    // or an empty string are not missing and convert to false.
    if (value.isNull() || value.isUndefined()) {
        return otherwise;
    }
    return qjs::Convert<bool>::fromJs(ctx, value.get());
}

void addFontOptionsSetter(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, std::string, qjs::Value>(
        runtime, module, "setFontOptions",
        [](uint32_t window, std::string font, const qjs::Value& options) {
            // Both options are read during the call, while the options object can still be used.
            // An empty object gives mipmaps on and light hinting off.
            const bool mipmaps = fontOption(options.context(), options.get(), "mipmaps", true);
            const bool lightHinting =
                fontOption(options.context(), options.get(), "lightHinting", false);
            // Copies the font string into the work, so that c_str() points at text that lives
            // until the C call returns.
            return [=]() {
                return booleanResult(
                    uiNative().setFontOptions(window, font.c_str(), mipmaps, lightHinting));
            };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void addUiQueryBindings(Scripting& runtime, qjs::Module& module) {
    // The two bounds queries differ just in script name and table member; both return the object
    // built by boundsObject.
    addBoundsQuery(runtime, module, "getRenderableBounds", &UiNativeCalls::getRenderableBounds);
    addPointQueries(runtime, module);
    addBoundsQuery(runtime, module, "getElementFrame", &UiNativeCalls::getElementFrame);
    addFontOptionsSetter(runtime, module);
}

} // namespace Module::UserInterfaceInternal
