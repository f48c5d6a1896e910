#pragma once

#include "app/InputSample.h"
#include "app/Point.h"
#include "compositor/OutputMetadata.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Tesk {

// What names an input device: its udev device's properties, when it has one.
struct RawDeviceNaming {
    bool hasUdevDevice = false;
    // "ID_PATH", then the udev sys path, then libinput's sysname.
    std::optional<std::string> idPath;
    std::optional<std::string> sysPath;
    std::string sysname;
    // "ID_INPUT_KEYBOARD" is present, whatever its value.
    bool keyboard = false;
};

// The id that names a device to scripts and in the session's tables; a
// device that is a keyboard and a pointer at once is named a keyboard.
std::string rawDeviceId(const RawDeviceNaming& naming);

// Left, right, middle, side, extra and forward are 0 to 5; every other
// code, lower ones included, is 5.
std::int32_t rawButtonNumber(std::uint32_t code);

// Whether the output's half-open rectangle holds the layout position.
bool layoutRectContains(const OutputMetadata& output, Point position);

// The point of the layout's outputs nearest to `position` (each rectangle
// half-open, the earliest output winning ties); unchanged when no output
// has an area.
Point clampToLayout(Point position, std::span<const OutputMetadata> outputs);

enum class RawScrollSource { Wheel, Finger, Continuous };

// The samples of one scroll event, made from `base`: a scroll sample when
// an axis moved, then an axis stop when a finger or continuous axis ended
// (carried with the value 0). A wheel's values are in 120ths of a notch,
// the others' in pixels; an axis the event lacks is none.
std::vector<Vorel::InputSample> rawScrollSamples(const Vorel::InputSample& base,
                                                 RawScrollSource source,
                                                 std::optional<double> horizontal,
                                                 std::optional<double> vertical);

// A cancel sample for every pointer of `device` (an id, or "*" for all)
// of the pointer type ("mouse", "touch" or "*"), without a position.
Vorel::InputSample rawCancelSample(std::string device, std::string pointerType, std::string reason);

// The locale whose compose table is used: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty (each may be null), else "C".
std::string composeLocale(const char* all, const char* ctype, const char* lang);

} // namespace Tesk
