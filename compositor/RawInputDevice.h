#pragma once

#include <cstdint>
#include <string>

namespace Tesk {

// One input device of the raw session.
struct RawInputDevice {
    // Capability bits.
    static constexpr std::uint32_t keyboard = 1;
    static constexpr std::uint32_t pointer = 2;
    static constexpr std::uint32_t touch = 4;

    std::string id;
    std::string name;
    // The raw display the device is bound to; empty when unbound.
    std::string display;
    std::uint32_t capabilities = 0;
};

} // namespace Tesk
