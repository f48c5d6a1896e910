/*
 * Evaluates particle curves and colour gradients on the CPU. Both kinds sample a minimum and a
 * maximum curve at the same age through one shared key lookup, then blend the two results by the
 * random value.
 */
#include "renderer/ParticleEmitterConfig.h"

#include <glm/common.hpp>

#include <algorithm>

namespace Vorel {

namespace {

// The key value at t on one curve of count keys.
template <typename Key, typename Value>
Value keyedAt(const std::array<Key, 4>& keys, std::uint32_t count, float t, Value Key::*value) {
    // A count of 0 is read as 1 and anything above 4 as 4, keeping the index inside the array.
    const std::uint32_t used = std::min<std::uint32_t>(std::max<std::uint32_t>(count, 1), 4);
    if (t <= keys[0].time) {
        return keys[0].*value;
    }
    for (std::uint32_t i = 1; i < used; ++i) {
        // Takes the first key at or after t, so keys need ascending times. Two keys sharing a time
        // make a step: exactly there, the earlier one wins.
        if (t <= keys[i].time) {
            const float span = std::max(keys[i].time - keys[i - 1].time, 1e-6f);
            const float u = std::clamp((t - keys[i - 1].time) / span, 0.0f, 1.0f);
            return (1.0f - u) * (keys[i - 1].*value) + u * (keys[i].*value);
        }
    }
    return keys[used - 1].*value;
}

} // namespace

float ParticleValue::evaluate(float t, float random) const {
    t = std::clamp(t, 0.0f, 1.0f);
    random = std::clamp(random, 0.0f, 1.0f);
    const float minimum = keyedAt(minimumKeys, minimumKeyCount, t, &ParticleCurveKey::value);
    const float maximum = keyedAt(maximumKeys, maximumKeyCount, t, &ParticleCurveKey::value);
    return (1.0f - random) * minimum + random * maximum;
}

glm::vec4 ParticleGradient::evaluate(float t, float random) const {
    t = std::clamp(t, 0.0f, 1.0f);
    random = std::clamp(random, 0.0f, 1.0f);
    const glm::vec4 minimum = keyedAt(minimumKeys, minimumKeyCount, t, &ParticleGradientKey::colour);
    const glm::vec4 maximum = keyedAt(maximumKeys, maximumKeyCount, t, &ParticleGradientKey::colour);
    // One random value drives all four channels, so they move together between the two colours.
    return (1.0f - random) * minimum + random * maximum;
}

} // namespace Vorel
