#pragma once

#include <optional>
#include <string>

namespace TeskRawSeat {

// The path a descriptor was opened on, as /proc/self/fd shows it; empty
// when the descriptor is not open.
std::string descriptorPath(int descriptor);

// The VT number (0 to 12) of a fake console: a regular file /dev/ttyN.
// None for any other descriptor, real consoles included.
std::optional<int> fakeConsoleNumber(int descriptor);

// The number after `prefix` in a file name such as "tty3" or "event12";
// none unless the rest is a decimal number.
std::optional<int> numberAfter(const std::string& name, const std::string& prefix);

} // namespace TeskRawSeat
