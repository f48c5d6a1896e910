#include "scene/Animation.h"

#include "app/FloatNarrowing.h"
#include "scene/Easing.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Vorel {

namespace {

// The difference in single precision, scaled in double, added in single.
Point lerpPoint(const Point& a, const Point& b, double e) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return {a.x + narrowToFloat(static_cast<double>(dx) * e),
            a.y + narrowToFloat(static_cast<double>(dy) * e)};
}

// The difference in single precision, the rest in double.
float lerpWide(float a, float b, double e) {
    const float difference = b - a;
    return narrowToFloat(static_cast<double>(difference) * e + static_cast<double>(a));
}

glm::vec4 lerpVector(const glm::vec4& a, const glm::vec4& b, double e) {
    return {lerpWide(a.r, b.r, e), lerpWide(a.g, b.g, e), lerpWide(a.b, b.b, e),
            lerpWide(a.a, b.a, e)};
}

void interpolateNoise(const KeyFrame& a, const KeyFrame& b, double e, KeyFrame& out) {
    out.noiseTimeScale = lerpPoint(a.noiseTimeScale, b.noiseTimeScale, e);
    out.noisePositionAmplitude = lerpPoint(a.noisePositionAmplitude, b.noisePositionAmplitude, e);
    out.noiseScaleAmplitude = lerpPoint(a.noiseScaleAmplitude, b.noiseScaleAmplitude, e);
    out.noiseOctaves = lerpWide(a.noiseOctaves, b.noiseOctaves, e);
    out.noiseFrequency = lerpWide(a.noiseFrequency, b.noiseFrequency, e);
    out.noiseRotationAmplitude = lerpWide(a.noiseRotationAmplitude, b.noiseRotationAmplitude, e);
}

// The first of time-sorted (time, key) pairs later than time x.
template <class Keys>
auto firstLater(const Keys& keys, double x) {
    return std::upper_bound(keys.begin(), keys.end(), x,
                            [](double t, const auto& entry) { return t < entry.first; });
}

// The interpolation at time x between two neighbouring (time, key) pairs,
// written to `between`.
template <class Entry>
const KeyFrame& interpolateEntries(const Entry& earlier, const Entry& later, double x,
                                   KeyFrame& between) {
    const double u = (x - earlier.first) / (later.first - earlier.first);
    between = interpolateKeys(earlier.second, later.second, std::clamp(u, 0.0, 1.0));
    return between;
}

// The key at time x of time-sorted (time, key) pairs: an end key itself, or
// the interpolation, written to `between`.
template <class Keys>
const KeyFrame& sampleKeys(const Keys& keys, double x, KeyFrame& between) {
    static const KeyFrame none;
    if (keys.empty()) {
        return none;
    }
    if (keys.size() == 1 || x <= keys.begin()->first) {
        return keys.begin()->second;
    }
    if (x >= keys.rbegin()->first) {
        return keys.rbegin()->second;
    }
    const auto later = firstLater(keys, x);
    return interpolateEntries(*std::prev(later), *later, x, between);
}

} // namespace

Noise& Animation::noise() {
    static Noise shared;
    return shared;
}

KeyFrame interpolateKeys(const KeyFrame& a, const KeyFrame& b, double u) {
    const double e = ease(b.ease, u);
    KeyFrame out;
    out.flags = a.flags | b.flags;
    out.ease = b.ease;
    if (out.carries(KeyFrame::Position)) {
        out.position = lerpPoint(a.position, b.position, e);
    }
    if (out.carries(KeyFrame::Origin)) {
        out.origin = lerpPoint(a.origin, b.origin, e);
    }
    if (out.carries(KeyFrame::Scale)) {
        out.scale = lerpPoint(a.scale, b.scale, e);
    }
    if (out.carries(KeyFrame::Rotation)) {
        const float from = narrowToFloat(a.rotation.value);
        const float to = narrowToFloat(b.rotation.value);
        out.rotation = Angle{b.rotation.tag, static_cast<double>(lerpWide(from, to, e))};
    }
    if (out.carries(KeyFrame::Colour)) {
        out.colour = lerpVector(a.colour, b.colour, e);
    }
    if (out.carries(KeyFrame::CircleStart)) {
        out.circleStart = lerpWide(a.circleStart, b.circleStart, e);
    }
    if (out.carries(KeyFrame::ShaderParameters)) {
        out.shaderParameterA = lerpVector(a.shaderParameterA, b.shaderParameterA, e);
        out.shaderParameterB = lerpVector(a.shaderParameterB, b.shaderParameterB, e);
    }
    if (out.carries(KeyFrame::Opacity)) {
        const float fraction = static_cast<float>(e);
        out.opacity = a.opacity + (b.opacity - a.opacity) * fraction;
    }
    if (out.carries(KeyFrame::Noise)) {
        interpolateNoise(a, b, e, out);
        out.noiseType = a.noiseType;
        out.noiseSeed = a.noiseSeed;
    }
    return out;
}

void Animation::define(KeyMap keys) {
    definition = std::move(keys);
    finaliseDefinition();
}

void Animation::finaliseDefinition() {
    flags = 0;
    needsDynamicZero = !definition.empty();
    for (const auto& [time, key] : definition) {
        flags |= key.flags;
        if (std::abs(time) <= 1e-8) {
            needsDynamicZero = false;
        }
    }
    effective.assign(definition.begin(), definition.end());
}

void Animation::setDynamicZeroKeyFrame(const KeyFrame& key) {
    if (!needsDynamicZero) {
        return;
    }
    const auto at = std::lower_bound(effective.begin(), effective.end(), 0.0,
                                     [](const auto& entry, double t) { return entry.first < t; });
    if (at != effective.end() && at->first == 0.0) {
        at->second = key;
    } else {
        effective.insert(at, {0.0, key});
    }
}

const KeyFrame& Animation::sample(double time) {
    return sampleKeys(definition, time, stepped_);
}

const KeyFrame& Animation::apply(const double& now) {
    const double relative = now - startTime;
    // Strictly between the two keys, where sampleKeys would interpolate too.
    if (segment_ > 0 && segment_ < effective.size() && effective[segment_ - 1].first < relative &&
        relative < effective[segment_].first) {
        return interpolateEntries(effective[segment_ - 1], effective[segment_], relative, stepped_);
    }
    if (effective.size() <= 1 || relative < effective.back().first) {
        const KeyFrame& key = sampleKeys(effective, relative, stepped_);
        if (&key == &stepped_) {
            segment_ =
                static_cast<std::size_t>(firstLater(effective, relative) - effective.begin());
        }
        return key;
    }
    if (!completed) {
        completed = true;
        complete(now);
    }
    if (looping) {
        restart(now);
    }
    return effective.back().second;
}

void Animation::restart(double now) {
    completed = false;
    startTime = now;
}

} // namespace Vorel
