#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace TeskRawSeat {

// A malformed device description; what() names the line and the reason.
class InputDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One fake input device, as its /dev/input/eventN file describes it (format
// in README.md).
struct InputDeviceDescription {
    std::string name;
    uint32_t capabilities = 0;           // bit 1 << libinput_device_capability
    std::map<std::string, std::string> properties; // its udev properties
    std::optional<std::string> syspath;  // none: /sys/devices/virtual/input/inputN/eventN

    // Throws InputDescriptionError.
    static InputDeviceDescription parse(std::string_view text);
};

} // namespace TeskRawSeat
