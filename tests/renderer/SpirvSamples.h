#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace TeskTest {

// A program's bytes as the asset store hands them out.
inline std::vector<std::uint8_t> programBytes(std::span<const std::uint8_t> program) {
    return {program.begin(), program.end()};
}

// The SPIR-V magic word followed by `garbageBytes` bytes that are no
// instructions; another seed gives other bytes.
inline std::vector<std::uint8_t> magicThenGarbage(int garbageBytes, std::uint8_t seed = 11) {
    std::vector<std::uint8_t> code{0x03, 0x02, 0x23, 0x07};
    for (int i = 0; i < garbageBytes; ++i)
        code.push_back(static_cast<std::uint8_t>(i * 37 + seed));
    return code;
}

} // namespace TeskTest
