/*
 * Assigns shader slots to a pass's parameters by name and packs their values into the uniform
 * block. The constructor fixes the name-to-slot map once; write looks names up in it each time, so
 * values may change freely while slots stay put.
 */
#include "effects/PostFxParamLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iostream>
#include <vector>

namespace Vorel {
namespace {

std::uint32_t floatBits(float x) {
    return std::bit_cast<std::uint32_t>(x);
}

// std::visit picks the overload by the value's type. The integer 3 is stored as the bits of 3, but
// true as the bits of 1.0f.
struct ParamSlotPacker {
    using Slot = PostFxParamLayout::Slot;
    Slot operator()(float x) const { return {floatBits(x), 0, 0, 0}; }
    Slot operator()(std::int32_t x) const { return {std::bit_cast<std::uint32_t>(x), 0, 0, 0}; }
    Slot operator()(bool x) const { return {floatBits(x ? 1.0f : 0.0f), 0, 0, 0}; }
    Slot operator()(const glm::vec2& v) const { return {floatBits(v.x), floatBits(v.y), 0, 0}; }
    Slot operator()(const glm::vec3& v) const {
        return {floatBits(v.x), floatBits(v.y), floatBits(v.z), 0};
    }
    Slot operator()(const glm::vec4& v) const {
        return {floatBits(v.x), floatBits(v.y), floatBits(v.z), floatBits(v.w)};
    }
};

} // namespace

PostFxParamLayout::PostFxParamLayout(const PostFxPass& pass) {
    // Sorting makes the slots depend on the names alone, not on the container's order: "tint" and
    // "amount" get slots 1 and 0.
    std::vector<std::string> names;
    names.reserve(pass.params.size());
    for (const auto& entry : pass.params)
        names.push_back(entry.first);
    // std::string compares its characters as unsigned bytes.
    std::sort(names.begin(), names.end());
    if (names.size() > slotCount)
        std::cerr << "[postfx] Pass " << pass.id << " exceeds max param slots (" << slotCount
                  << ")\n";
    names.resize(std::min(names.size(), slotCount));
    for (std::size_t slot = 0; slot < names.size(); ++slot)
        slots_.emplace(std::move(names[slot]), static_cast<std::uint32_t>(slot));
}

std::optional<std::uint32_t> PostFxParamLayout::slotOf(const std::string& name) const {
    const auto found = slots_.find(name);
    if (found == slots_.end())
        return std::nullopt;
    return found->second;
}

PostFxParamLayout::Slot PostFxParamLayout::pack(const PostFxParamValue& value) {
    return std::visit(ParamSlotPacker{}, value);
}

// Touches only the slots of parameters the pass has now; other bytes of the block keep what the
// caller put there.
void PostFxParamLayout::write(const PostFxPass& pass, std::span<std::byte, blockBytes> block,
                              bool reportUnknown) const {
    for (const auto& [name, value] : pass.params) {
        const auto slot = slotOf(name);
        if (!slot) {
            if (reportUnknown)
                std::cerr << "[postfx] Unknown param '" << name << "' on pass " << pass.id
                          << '\n';
            continue;
        }
        const Slot packed = pack(value);
        // Slot 3 fills bytes 48 to 63. Slots stay below 16, so the last write ends exactly at byte
        // 256.
        std::memcpy(block.data() + *slot * slotBytes, packed.data(), slotBytes);
    }
}

} // namespace Vorel
