#pragma once

#include <cstdint>

namespace vkr {

// How a draw's colour meets the target. Any other value blends as Premultiplied.
enum class BlendMode : std::int32_t {
    Premultiplied = 0,
    Opaque = 1,
    Additive = 2,
    StraightAlpha = 3,
};

} // namespace vkr
