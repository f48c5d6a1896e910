/*
 * Parses a scroll option into TeskUiScrollOptions. parseScrollOptions starts from defaults,
 * answers a plain boolean at once, and otherwise lets the object's properties override the
 * defaults before it checks the four numbers together. Wrong types, unknown axis names and numbers
 * out of range throw instead of being corrected.
 */
#include "modules/ui/OptionReaders.h"
#include "modules/ui/OptionValues.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

char scrollAxis(const std::string& name) {
    if (name == "x")
        return 'x';
    if (name == "y")
        return 'y';
    if (name == "both")
        return 'a';
    throw std::invalid_argument("scroll.axis must be x, y or both");
}

bool positiveFinite(double value) {
    return std::isfinite(value) && value > 0.0;
}

void readFloat(JSContext* ctx, JSValueConst object, const char* name, float& field) {
    // Only undefined keeps the default; null is passed on to optionNumber.
    const qjs::Value value = optionProperty(ctx, object, name);
    if (!value.isUndefined()) {
        field = static_cast<float>(optionNumber(ctx, value));
    }
}

} // namespace

namespace Module::UserInterfaceInternal {

TeskUiScrollOptions parseScrollOptions(JSContext* ctx, JSValueConst value) {
    // An empty object overrides none of these, so {} gives the same options as true.
    TeskUiScrollOptions options{1, 'y', 40.0f, 8.0f, 5.0f, 100.0};
    if (JS_IsBool(value)) {
        options.enabled = JS_ToBool(ctx, value) ? 1 : 0;
        return options;
    }
    if (!JS_IsObject(value)) {
        throw std::invalid_argument("scroll must be a boolean or options object");
    }
    if (const qjs::Value axis = optionProperty(ctx, value, "axis"); !axis.isUndefined()) {
        options.axis = scrollAxis(optionText(ctx, axis));
    }
    if (const qjs::Value enabled = optionProperty(ctx, value, "enabled"); !enabled.isUndefined()) {
        if (JS_ToInt32(ctx, &options.enabled, enabled.get()) < 0) {
            throw qjs::exception(ctx);
        }
    }
    readFloat(ctx, value, "wheelStep", options.wheelStep);
    readFloat(ctx, value, "friction", options.friction);
    readFloat(ctx, value, "minVelocity", options.minVelocity);
    if (const qjs::Value delay = optionProperty(ctx, value, "stopDelayMs"); !delay.isUndefined()) {
        options.stopDelayMs = optionNumber(ctx, delay);
    }
    // The three float fields are checked after narrowing: a friction of 1e-60 is positive as a
    // double but 0 as a float, and is refused. The check also applies when enabled is 0.
    if (!positiveFinite(options.wheelStep) || !positiveFinite(options.friction) ||
        !positiveFinite(options.minVelocity) || !positiveFinite(options.stopDelayMs)) {
        throw std::invalid_argument("scroll thresholds must be finite and positive");
    }
    return options;
}

} // namespace Module::UserInterfaceInternal
