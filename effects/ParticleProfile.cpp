/*
 * Flattens an emitter's configuration into the one fixed-size record that its particles' profile
 * slot holds. Curves and gradients of varying key count pass through keyFor, which fills all four
 * key slots, and the helpers substitute a two-key ramp where a curve is switched off. The result
 * depends on the configuration alone, and each helper fills its own fields of the record, so their
 * order does not matter.
 */
#include "effects/ParticleProfile.h"

#include <algorithm>
#include <array>

namespace Vorel {

namespace {

using ParticleGpuLayout::CurveRecord;

constexpr std::size_t keySlots = 4;

// The count is clamped to 1 to 4 before the subtraction, so 0 picks key 0 instead of wrapping
// round, and 9 acts as 4. With a count of 2 the entries 0, 1, 2, 3 read keys 0, 1, 1, 1.
std::size_t keyFor(std::size_t entry, std::uint32_t count) {
    return std::min<std::size_t>(entry, std::clamp<std::uint32_t>(count, 1, keySlots) - 1);
}

// Repeated keys carry the last key's time as well as its value, so the segments past the real end
// have zero length.
CurveRecord curveRecord(const std::array<ParticleCurveKey, keySlots>& keys, std::uint32_t count) {
    CurveRecord curve;
    for (std::size_t i = 0; i < keySlots; ++i) {
        const ParticleCurveKey& key = keys[keyFor(i, count)];
        curve.times[static_cast<int>(i)] = key.time;
        curve.values[static_cast<int>(i)] = key.value;
    }
    return curve;
}

// The count of 2 keeps the two empty keys from being read: line(8, 2) gives times 0, 1, 1, 1 and
// values 8, 2, 2, 2.
CurveRecord line(float start, float end) {
    return curveRecord({{{0.0f, start}, {1.0f, end}, {}, {}}}, 2);
}

void writeGradient(const std::array<ParticleGradientKey, keySlots>& keys, std::uint32_t count,
                   glm::vec4& times, std::array<glm::vec4, keySlots>& colours) {
    for (std::size_t i = 0; i < keySlots; ++i) {
        const ParticleGradientKey& key = keys[keyFor(i, count)];
        times[static_cast<int>(i)] = key.time;
        colours[i] = key.colour;
    }
}

void writeSize(const ParticleEmitterConfig& config, ParticleGpuLayout::ProfileRecord& record) {
    const ParticleValue& size = config.sizeOverLifetime;
    if (size.enabled) {
        record.sizeMinimum = curveRecord(size.minimumKeys, size.minimumKeyCount);
        record.sizeMaximum = curveRecord(size.maximumKeys, size.maximumKeyCount);
    } else {
        // Minimum pairs with minimum and maximum with maximum: start 4 to 6 and end 0 to 1 give
        // one curve from 4 to 0 and one from 6 to 1.
        record.sizeMinimum = line(config.startSize.min, config.endSize.min);
        record.sizeMaximum = line(config.startSize.max, config.endSize.max);
    }
}

void writeNoise(const ParticleEmitterConfig& config, ParticleGpuLayout::ProfileRecord& record) {
    const ParticleValue& strength = config.noiseStrengthOverLifetime;
    if (strength.enabled) {
        record.noiseMinimum = curveRecord(strength.minimumKeys, strength.minimumKeyCount);
        record.noiseMaximum = curveRecord(strength.maximumKeys, strength.maximumKeyCount);
    } else {
        record.noiseMinimum = line(1.0f, 1.0f);
        record.noiseMaximum = line(1.0f, 1.0f);
    }
    record.noiseMotion = {config.noiseStrength.x, config.noiseStrength.y, config.noiseFrequency,
                          config.noiseScrollSpeed};
    record.noiseAmounts = {config.noisePositionAmount.x, config.noisePositionAmount.y,
                           config.noiseRotationAmount, config.noiseSizeAmount};
    // The noise switch is separate from strength.enabled and travels as 1 or 0; the curves and
    // amounts above are written even when it is off.
    record.metadata = {config.noiseSeed, config.noiseOctaves, config.noiseEnabled ? 1u : 0u, 0};
}

void writeColour(const ParticleEmitterConfig& config, ParticleGpuLayout::ProfileRecord& record) {
    const ParticleGradient& colour = config.colourOverLifetime;
    if (colour.enabled) {
        writeGradient(colour.minimumKeys, colour.minimumKeyCount, record.colourMinimumTimes,
                      record.colourMinimum);
        writeGradient(colour.maximumKeys, colour.maximumKeyCount, record.colourMaximumTimes,
                      record.colourMaximum);
        return;
    }
    // The array returned here is a temporary that lives until the writeGradient call ends, which
    // is long enough because the keys are copied out.
    const auto fromTo = [](const glm::vec4& start, const glm::vec4& end) {
        return std::array<ParticleGradientKey, keySlots>{{{0.0f, start}, {1.0f, end}, {}, {}}};
    };
    writeGradient(fromTo(config.startColourMin, config.endColourMin), 2, record.colourMinimumTimes,
                  record.colourMinimum);
    writeGradient(fromTo(config.startColourMax, config.endColourMax), 2, record.colourMaximumTimes,
                  record.colourMaximum);
}

} // namespace

ParticleGpuLayout::ProfileRecord particleProfileRecord(const ParticleEmitterConfig& config) {
    ParticleGpuLayout::ProfileRecord record;
    writeSize(config, record);
    const ParticleValue& drag = config.dragOverLifetime;
    record.dragMinimum = curveRecord(drag.minimumKeys, drag.minimumKeyCount);
    record.dragMaximum = curveRecord(drag.maximumKeys, drag.maximumKeyCount);
    writeNoise(config, record);
    writeColour(config, record);
    return record;
}

} // namespace Vorel
