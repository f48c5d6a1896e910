/*
 * Converts the compositor's display and input device records into script objects. Both functions
 * turn fixed-size text fields into strings with fixedText and return a new object; displayToJs
 * also leaves out properties that carry no information, through two small helpers.
 */
#include "modules/compositor/DisplayRecords.h"

#include "modules/compositor/FixedText.h"
#include "modules/compositor/ObjectBuilder.h"

#include <string>

namespace Module {

namespace {

// Writes the number as decimal text, so 1920 becomes "1920". When shown is false the property is
// missing altogether, not empty or "0".
void setCountWhen(ObjectBuilder& object, const char* name, int32_t value, bool shown) {
    if (shown) {
        object.text(name, std::to_string(value));
    }
}

void setTextWhenGiven(ObjectBuilder& object, const char* name, const std::string& value) {
    if (!value.empty()) {
        object.text(name, value);
    }
}

} // namespace

qjs::Value displayToJs(JSContext* ctx, const TeskDisplayInfo& info) {
    ObjectBuilder object(ctx);
    // These two are set even when empty, unlike make and model.
    object.text("display", fixedText(info.display)).text("name", fixedText(info.name));
    setTextWhenGiven(object, "make", fixedText(info.make));
    setTextWhenGiven(object, "model", fixedText(info.model));
    setCountWhen(object, "physical_width_mm", info.physical_width_mm, info.physical_width_mm > 0);
    setCountWhen(object, "physical_height_mm", info.physical_height_mm,
                 info.physical_height_mm > 0);
    setCountWhen(object, "subpixel_layout", info.subpixel_layout, info.subpixel_layout > 0);
    // Tested against 0 and not for being positive, so a negative transform would be shown too.
    setCountWhen(object, "transform", info.transform, info.transform != 0);
    setCountWhen(object, "width", info.width, info.width > 0);
    setCountWhen(object, "height", info.height, info.height > 0);
    setCountWhen(object, "refresh_rate", info.refresh_rate, info.refresh_rate > 0);
    setCountWhen(object, "mode_flags", info.mode_flags, info.mode_flags > 0);
    // A missing scale_factor therefore stands for 1 or less.
    setCountWhen(object, "scale_factor", info.scale_factor, info.scale_factor > 1);
    setCountWhen(object, "logical_width", info.logical_width, info.logical_width > 0);
    setCountWhen(object, "logical_height", info.logical_height, info.logical_height > 0);
    // The coordinates appear together or not at all: 1920, 0 gives "1920" and "0", while 0, 0
    // gives neither.
    const bool placed = info.logical_x != 0 || info.logical_y != 0;
    setCountWhen(object, "logical_x", info.logical_x, placed);
    setCountWhen(object, "logical_y", info.logical_y, placed);
    return object.object;
}

// Sets all four properties each time, and capabilities stays a number so that scripts can test its
// bits.
qjs::Value inputDeviceToJs(JSContext* ctx, const TeskInputDeviceInfo& info) {
    ObjectBuilder object(ctx);
    object.text("deviceId", fixedText(info.deviceId))
        .text("name", fixedText(info.name))
        .text("display", fixedText(info.display))
        .number("capabilities", info.capabilities);
    return object.object;
}

} // namespace Module
