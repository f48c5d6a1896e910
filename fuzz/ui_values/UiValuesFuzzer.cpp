// Script values of every shape read as a UI colour, blend mode, point, box,
// scroll setting or input options. A reader returns a value it promises (a
// colour of four floats with straight components from strings and objects, a
// scroll or input record the C layer accepts), throws one of its own errors,
// or throws the script's exception; reading the same value twice gives the
// same outcome.

#include "FuzzCheck.h"
#include "ScriptObjectSource.h"
#include "ScriptReaderRuntime.h"
#include "UiReaderErrors.h"
#include "modules/ui/OptionReaders.h"
#include "modules/ui/ValueReaders.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

// The keys of all the readers share one table, so an object can hold members meant for different
// readers. "length" lets a plain object look like an array.
constexpr const char* uiKeys[] = {
    "r",        "g",        "b",           "a",          "x",
    "y",        "min",      "max",         "centre",     "center",
    "size",     "axis",     "enabled",     "wheelStep",  "friction",
    "minVelocity", "stopDelayMs", "buttons", "mouseTolerance", "touchTolerance",
    "longPressMs", "doubleActivateMs", "dragAxis", "blockInput", "length"};

// An object with the readers' keys, or any value of the shared source.
std::string uiValue(FuzzedDataProvider& input, ScriptObjectSource& source) {
    // An exhausted input reads as false here and then as zero members, which gives the empty
    // object "({})".
    if (input.ConsumeBool()) {
        return source.value();
    }
    // The parenthesis makes the text an expression; a brace at the start of a script would open a
    // block.
    std::string text = "({";
    const int members = input.ConsumeIntegralInRange(0, 6);
    for (int member = 0; member < members; ++member) {
        const char* key = uiKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(uiKeys) - 1)];
        // About half of the members are wrapped in a list of one, so a reader that expects a
        // number or a text also meets arrays. A repeated key keeps its last value.
        text += std::string(key) + ": " +
                (input.ConsumeBool() ? source.value() : "[" + source.value() + "]") + ", ";
    }
    return text + "})";
}

// Infinite coordinates pass; only NaN is refused. to_string writes six decimals, so a smaller
// difference between two readings does not show.
std::string point(Point value) {
    fuzzCheck(!std::isnan(value.x) && !std::isnan(value.y), "a point has no NaN coordinate");
    return std::to_string(value.x) + "," + std::to_string(value.y);
}

// Runs one reader, checks what it promises and returns the result as text for the comparison of
// two readings. `reader` is 0 to 5, and 5 takes the default branch. An exception from the reader
// skips the checks and leaves through the caller.
std::string readWith(JSContext* ctx, JSValueConst value, int reader) {
    switch (reader) {
    case 0: {
        // Starts at -1, which makes a write visible: if the reader returns false, x and w must
        // still hold it.
        TeskUiVec4 colour{-1, -1, -1, -1};
        if (!readColour(ctx, value, colour)) {
            fuzzCheck(colour.x == -1 && colour.w == -1, "a refused colour is left untouched");
            return "no colour";
        }
        return std::to_string(colour.x) + std::to_string(colour.y) + std::to_string(colour.z) +
               std::to_string(colour.w);
    }
    case 1:
        return std::to_string(readBlendMode(ctx, value, 9));
    case 2:
        return point(qjs::Convert<Point>::fromJs(ctx, value));
    case 3: {
        const AABB box = qjs::Convert<AABB>::fromJs(ctx, value);
        // The negated comparisons let NaN through, since any comparison with NaN is false. The
        // calls of point below catch it. A box whose min equals its max is accepted.
        fuzzCheck(!(box.min.x > box.max.x) && !(box.min.y > box.max.y), "a box is normalised");
        return point(box.min) + point(box.max);
    }
    case 4: {
        const TeskUiScrollOptions o = parseScrollOptions(ctx, value);
        fuzzCheck(o.axis == 'x' || o.axis == 'y' || o.axis == 'a', "a scroll axis is known");
        // Both tests are needed: infinity is above zero but not finite, while zero and negative
        // numbers are finite.
        fuzzCheck(std::isfinite(o.wheelStep) && o.wheelStep > 0 && std::isfinite(o.friction) &&
                      o.friction > 0 && std::isfinite(o.minVelocity) && o.minVelocity > 0 &&
                      std::isfinite(o.stopDelayMs) && o.stopDelayMs > 0,
                  "scroll thresholds are finite and positive");
        // The axis is appended as a letter, so an enabled scroll along y gives "1y".
        return std::to_string(o.enabled) + o.axis;
    }
    default: {
        const TeskUiInputOptions o = parseInputOptions(ctx, value);
        // Buttons run from 1 to 63, so at least one of the six lowest bits is set and none above
        // them. Fields must contain bit 128 whatever else is set: 129 passes, 1 does not.
        fuzzCheck(o.buttons != 0 && o.buttons < 64 && (o.fields & 128) != 0,
                  "input options name known buttons and are marked as made by a script");
        fuzzCheck(o.dragAxis == 'a' || o.dragAxis == 'x' || o.dragAxis == 'y',
                  "a drag axis is known");
        // The tolerances may be zero, but the two times must be above it.
        fuzzCheck(std::isfinite(o.mouseTolerance) && o.mouseTolerance >= 0 &&
                      std::isfinite(o.touchTolerance) && o.touchTolerance >= 0 &&
                      std::isfinite(o.longPressMs) && o.longPressMs > 0 &&
                      std::isfinite(o.doubleActivateMs) && o.doubleActivateMs > 0,
                  "input thresholds are finite and in range");
        return std::to_string(o.buttons) + " " + std::to_string(o.fields);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    ScriptObjectSource source(input);
    // Chosen without regard to the value, so each reader also meets objects that carry the keys of
    // another.
    const int reader = input.ConsumeIntegralInRange(0, 5);
    const qjs::Value value = runtime.evaluate(uiValue(input, source));
    // A std::exception must be one of the readers' known errors and becomes part of the outcome.
    // Anything else passes on to runtime.outcome.
    const auto read = [&]() -> std::string {
        try {
            return readWith(runtime.ctx(), value.get(), reader);
        } catch (const std::exception& error) {
            fuzzCheck(isUiReaderError(error.what()), "only the readers' own errors escape");
            return std::string("error ") + error.what();
        }
    };
    // Both readings use the one value made above, so a change the first reading made to it would
    // show in the second.
    const std::string first = runtime.outcome(read);
    fuzzCheck(runtime.outcome(read) == first, "reading twice gives the same outcome");
    return 0;
}
