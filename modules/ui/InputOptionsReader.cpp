/*
 * Builds the native input options from a script object. The options start from defaults, each key
 * that is not undefined replaces its default, and the finished set is checked as a whole. Last, a
 * bit mask records which keys the script gave, so a given value can be told from a default.
 * Unacceptable values throw std::invalid_argument, engine failures qjs::exception.
 */
#include "modules/ui/OptionReaders.h"
#include "modules/ui/OptionValues.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

constexpr std::array<const char*, 6> buttonNames{"primary", "secondary", "middle",
                                                 "back",    "forward",   "other"};

// Selects no field: a script-made record never has the "all fields" mask 0.
constexpr uint32_t scriptMadeBit = 128;

// The bit is the name's place in buttonNames: "middle" at index 2 gives 4. Reordering that table
// would change the masks.
uint32_t buttonBit(const std::string& name) {
    for (size_t button = 0; button < buttonNames.size(); ++button) {
        if (name == buttonNames[button]) {
            return 1u << button;
        }
    }
    throw std::invalid_argument("unknown input button: " + name);
}

int32_t arrayLength(JSContext* ctx, JSValueConst array) {
    int32_t length = 0;
    const qjs::Value lengthValue = optionProperty(ctx, array, "length");
    if (JS_ToInt32(ctx, &length, lengthValue.get()) < 0) {
        throw qjs::exception(ctx);
    }
    return length;
}

uint32_t buttonMask(JSContext* ctx, const qjs::Value& buttons) {
    const int isArray = JS_IsArray(ctx, buttons.get());
    // A negative answer means the engine threw, as for a revoked proxy; it has to be caught before
    // the test below, which would take it for true.
    if (isArray < 0) {
        throw qjs::exception(ctx);
    }
    if (!isArray) {
        throw std::invalid_argument("input.buttons must be an array");
    }
    // "primary" and "middle" give 1 | 4 = 5, and a repeated name changes nothing. An empty array
    // leaves 0, which validThresholds refuses.
    uint32_t mask = 0;
    // The length is read again before every step: a getter may change it.
    for (uint32_t index = 0; static_cast<int64_t>(index) < arrayLength(ctx, buttons.get());
         ++index) {
        const qjs::Value name =
            qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, buttons.get(), index));
        mask |= buttonBit(optionText(ctx, name));
    }
    return mask;
}

// The match is exact and case-sensitive; the native option holds the answer as a single character.
char dragAxis(const std::string& name) {
    if (name == "any")
        return 'a';
    if (name == "x")
        return 'x';
    if (name == "y")
        return 'y';
    throw std::invalid_argument("dragAxis must be any, x or y");
}

// A tolerance may be 0 but a duration must be above it, and NaN or infinity fails both. The
// tolerances are checked after their narrowing to float, so it is the value the native side gets
// that is tested.
bool validThresholds(const TeskUiInputOptions& options) {
    const auto tolerance = [](float value) { return std::isfinite(value) && value >= 0.0f; };
    const auto duration = [](double value) { return std::isfinite(value) && value > 0.0; };
    return options.buttons != 0 && tolerance(options.mouseTolerance) &&
           tolerance(options.touchTolerance) && duration(options.longPressMs) &&
           duration(options.doubleActivateMs);
}

} // namespace

namespace Module::UserInterfaceInternal {

TeskUiInputOptions parseInputOptions(JSContext* ctx, JSValueConst value) {
    TeskUiInputOptions options{};
    options.buttons = 1;
    options.mouseTolerance = 6.0f;
    options.touchTolerance = 10.0f;
    options.longPressMs = 500.0;
    options.doubleActivateMs = 300.0;
    options.dragAxis = 'a';
    options.blockInput = 0;
    options.fields = scriptMadeBit;

    // The values read here stay alive to the end of the function, since the presence bits are
    // worked out from them without running any getter twice.
    const qjs::Value mouse = optionProperty(ctx, value, "mouseTolerance");
    if (!mouse.isUndefined())
        options.mouseTolerance = static_cast<float>(optionNumber(ctx, mouse));
    const qjs::Value touch = optionProperty(ctx, value, "touchTolerance");
    if (!touch.isUndefined())
        options.touchTolerance = static_cast<float>(optionNumber(ctx, touch));
    const qjs::Value longPress = optionProperty(ctx, value, "longPressMs");
    if (!longPress.isUndefined())
        options.longPressMs = optionNumber(ctx, longPress);
    const qjs::Value doubleActivate = optionProperty(ctx, value, "doubleActivateMs");
    if (!doubleActivate.isUndefined())
        options.doubleActivateMs = optionNumber(ctx, doubleActivate);
    const qjs::Value buttons = optionProperty(ctx, value, "buttons");
    if (!buttons.isUndefined())
        options.buttons = buttonMask(ctx, buttons);
    const qjs::Value axis = optionProperty(ctx, value, "dragAxis");
    if (!axis.isUndefined())
        options.dragAxis = dragAxis(optionText(ctx, axis));
    const qjs::Value block = optionProperty(ctx, value, "blockInput");
    if (!block.isUndefined()) {
        // Script truthiness decides: null and 0 give 0, while any non-empty text gives 1.
        const int truthy = JS_ToBool(ctx, block.get());
        if (truthy < 0) {
            throw qjs::exception(ctx);
        }
        options.blockInput = truthy;
    }
    // The defaults pass this check themselves, so an empty object is accepted and a failure comes
    // from a given value.
    if (!validThresholds(options)) {
        throw std::invalid_argument("invalid input thresholds");
    }
    // In the order of the presence bits 1, 2, 4 ... 64.
    const std::array<const qjs::Value*, 7> given{&buttons,        &mouse, &touch, &longPress,
                                                 &doubleActivate, &axis,  &block};
    // With only touchTolerance (index 2) and blockInput (index 6) given, fields becomes 128 + 4 +
    // 64 = 196. A key given with its default value still sets its bit.
    for (size_t key = 0; key < given.size(); ++key) {
        if (!given[key]->isUndefined()) {
            options.fields |= 1u << key;
        }
    }
    return options;
}

} // namespace Module::UserInterfaceInternal
