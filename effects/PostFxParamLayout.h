#pragma once

#include "renderer/PostFxConfig.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace Vorel {

// Where a pass's parameters sit in its 256-byte uniform block: the names, as
// they were when the pass was built, sorted byte-wise, take the 16 vec4 slots
// in that order. Names past the sixteenth have no slot.
class PostFxParamLayout {
public:
    static constexpr std::size_t slotCount = 16;
    static constexpr std::size_t slotBytes = 16;
    static constexpr std::size_t blockBytes = slotCount * slotBytes;
    using Slot = std::array<std::uint32_t, 4>;

    PostFxParamLayout() = default;
    // The layout of the pass's parameters as they are now; more names than
    // slots are reported on standard error.
    explicit PostFxParamLayout(const PostFxPass& pass);

    std::optional<std::uint32_t> slotOf(const std::string& name) const;

    // One value as the shader reads its slot: floats as they are, an int as
    // its bit pattern, a bool as 1.0 or 0.0; components not given are 0.
    static Slot pack(const PostFxParamValue& value);
    // Writes every parameter of the pass that has a slot into `block`; the
    // names without one are reported on standard error when asked for.
    void write(const PostFxPass& pass, std::span<std::byte, blockBytes> block,
               bool reportUnknown) const;

private:
    std::unordered_map<std::string, std::uint32_t> slots_;
};

} // namespace Vorel
