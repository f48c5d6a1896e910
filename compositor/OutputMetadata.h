#pragma once

#include <cstdint>
#include <string>

namespace Tesk {

// What an output tells about itself: identity, mode and place in the layout.
struct OutputMetadata {
    std::string id;
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refreshMilliHz = 60000;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t physicalWidthMm = 0;
    std::int32_t physicalHeightMm = 0;
};

} // namespace Tesk
