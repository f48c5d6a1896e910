#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vorel {

// A file's bytes read as little-endian fields at offsets the caller has
// checked with `holds`.
class LittleEndianBytes {
public:
    explicit LittleEndianBytes(std::span<const std::uint8_t> bytes)
        : bytes_(bytes) {}

    // `count` bytes from `at` lie within the file (no overflow on the way).
    bool holds(std::uint64_t at, std::uint64_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    std::uint8_t u8(std::size_t at) const { return bytes_[at]; }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t{u16(at)} | std::uint32_t{u16(at + 2)} << 16;
    }
    const std::uint8_t* at(std::size_t offset) const { return bytes_.data() + offset; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace Vorel
