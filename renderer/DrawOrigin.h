#pragma once

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <cstring>

namespace Vorel {

// What a queued draw's matrix was made from: the target's outer matrix (its
// logical-to-device matrix or a projection), the parent matrix, and the
// stamps of the renderable's own and animation transforms. Equal origins
// make the same matrix bit for bit, so a draw queued again from an equal
// origin keeps the matrix it has.
struct DrawOrigin {
    glm::mat4 outer{0.0f};
    glm::mat4 parent{0.0f};
    std::uint64_t transformStamp = 0;
    std::uint64_t animationStamp = 0;

    // Bit for bit: a NaN entry matches itself, -0 does not match +0.
    bool matches(const glm::mat4& otherOuter, const glm::mat4& otherParent,
                 std::uint64_t otherTransformStamp, std::uint64_t otherAnimationStamp) const {
        return transformStamp == otherTransformStamp && animationStamp == otherAnimationStamp &&
               std::memcmp(&parent, &otherParent, sizeof parent) == 0 &&
               std::memcmp(&outer, &otherOuter, sizeof outer) == 0;
    }
};

} // namespace Vorel
