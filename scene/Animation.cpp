/*
 * Turns a time into a key frame by finding the two keys around it and blending them. define() sets
 * the keys and clears what was derived from the old ones; setDynamicZeroKeyFrame() may then slip
 * in a key at time 0 without touching the definition. apply() runs on this effective sequence and
 * remembers the segment it searched out, so that following frames can skip the search, while
 * sample() reads the bare definition and changes no state. Both blend through interpolateKeys().
 */
#include "scene/Animation.h"

#include "app/FloatNarrowing.h"
#include "app/Prefetch.h"
#include "scene/Easing.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// Time-sorted (time, key) pairs, read by index.
template <class Keys>
std::size_t firstLater(const Keys& keys, double x) {
    // Binary search for the first key strictly later than x. With keys at 0, 1 and 2 and x = 1,
    // low goes from 0 to 2, then high drops to 2, and the result is 2: a time equal to a key's
    // belongs to the segment that key starts.
    std::size_t low = 0;
    std::size_t high = keys.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (x < keys[middle].first) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// The interpolation at time x between two neighbouring (time, key) pairs.
KeyFrame interpolateEntries(const AnimationKeys::Entry& earlier, const AnimationKeys::Entry& later,
                            double x) {
    // Neighbouring times differ, because AnimationKeys merges equal ones and the zero key is added
    // only where no key is near 0, so this does not divide by zero.
    const double u = (x - earlier.first) / (later.first - earlier.first);
    return interpolateKeys(earlier.second, later.second, std::clamp(u, 0.0, 1.0));
}

// The key at time x of time-sorted (time, key) pairs: an end key itself, or
// the interpolation.
template <class Keys>
KeyFrame sampleKeys(const Keys& keys, double x) {
    const std::size_t count = keys.size();
    if (count == 0) {
        return KeyFrame{};
    }
    if (count == 1 || x <= keys[0].first) {
        return keys[0].second;
    }
    if (x >= keys[count - 1].first) {
        return keys[count - 1].second;
    }
    // The end keys were dealt with above, so the result lies between 1 and count - 1 and both
    // neighbours exist.
    const std::size_t later = firstLater(keys, x);
    return interpolateEntries(keys[later - 1], keys[later], x);
}

// The effective keys of an animation, read by index.
struct EffectiveKeys {
    const Animation& animation;
    std::size_t size() const { return animation.effectiveCount(); }
    const AnimationKeys::Entry& operator[](std::size_t index) const {
        return animation.effectiveEntry(index);
    }
};

} // namespace

Noise& Animation::noise() {
    static Noise shared;
    return shared;
}

KeyFrame interpolateKeys(const KeyFrame& a, const KeyFrame& b, double u) {
    const double e = ease(b.ease, u);
    KeyFrame out;
    // A property that only one key carries is still blended, against whatever value the other
    // key's field holds.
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
        // Both angles are narrowed before the blend, so the result has single precision though it
        // is stored as a double. The tag is the later key's.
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
        // Unlike the other properties, opacity is blended wholly in single precision, the fraction
        // included.
        const float fraction = static_cast<float>(e);
        out.opacity = a.opacity + (b.opacity - a.opacity) * fraction;
    }
    if (out.carries(KeyFrame::Noise)) {
        interpolateNoise(a, b, e, out);
        // Type and seed cannot be blended, so the earlier key's hold for the whole segment.
        out.noiseType = a.noiseType;
        out.noiseSeed = a.noiseSeed;
    }
    return out;
}

void Animation::define(AnimationKeys keys) {
    keys_ = std::move(keys);
    flags_ = 0;
    // Assumes a zero key is needed unless the definition is empty; the loop withdraws that on
    // finding a key within 1e-8 of time 0.
    needsDynamicZero_ = !keys_.empty();
    for (const auto& [time, key] : keys_) {
        flags_ |= key.flags;
        if (std::abs(time) <= 1e-8) {
            needsDynamicZero_ = false;
        }
    }
    // A zero key or segment from the former keys would not fit the new ones. The start time and
    // completion are kept; restart() resets those.
    zeroSet_ = false;
    segment_ = 0;
}

const AnimationKeys::Entry& Animation::effectiveEntry(std::size_t index) const {
    // Indices beyond the zero key are shifted by one. With keys at -1 and 2, zeroAt_ is 1: index 0
    // reads keys_[0], index 1 the zero key and index 2 keys_[1].
    if (!zeroSet_ || index < zeroAt_) {
        return keys_[index];
    }
    return index == zeroAt_ ? zero_ : keys_[index - 1];
}

void Animation::setDynamicZeroKeyFrame(const KeyFrame& key) {
    if (!needsDynamicZero_) {
        return;
    }
    // No defined key sits at 0, so the zero key goes before the first later one.
    zeroAt_ = static_cast<std::uint32_t>(firstLater(keys_, 0.0));
    // A second call replaces the key at the same place, since the definition has not changed.
    // segment_ may now be off by one, which apply() notices by comparing times.
    zero_ = {0.0, key};
    zeroSet_ = true;
}

KeyFrame Animation::sample(double time) const {
    return sampleKeys(keys_, time);
}

KeyFrame Animation::apply(const double& now) {
    const EffectiveKeys effective{*this};
    const std::size_t count = effective.size();
    const double relative = now - startTime;
    // Strictly between the two keys, where sampleKeys would interpolate too.
    if (segment_ > 0 && segment_ < count && effective[segment_ - 1].first < relative &&
        relative < effective[segment_].first) {
        // segment_ is only a hint: its range and both key times were just checked, so a stale
        // value falls through to the search.
        return interpolateEntries(effective[segment_ - 1], effective[segment_], relative);
    }
    // With no key or a single one the animation returns here, so it neither completes nor loops.
    if (count <= 1 || relative < effective[count - 1].first) {
        if (count > 1 && relative > effective[0].first) {
            segment_ = static_cast<std::uint32_t>(firstLater(effective, relative));
        }
        return sampleKeys(effective, relative);
    }
    if (!completed) {
        // Set before the callback, so that a restart() made inside it is not overwritten
        // afterwards.
        completed = true;
        complete(now);
    }
    if (looping) {
        // The new round starts at now, not at the exact end, so any overshoot is dropped. This
        // frame still shows the last key, and the callback runs again at the end of the next
        // round.
        restart(now);
    }
    return effective[count - 1].second;
}

void Animation::restart(double now) {
    completed = false;
    startTime = now;
}

void Animation::prefetchRunningState() const {
    // The members before the keys, and the keys' count, which leads them.
    const char* const first = reinterpret_cast<const char*>(&startTime);
    const char* const keys = reinterpret_cast<const char*>(&keys_);
    // Relies on the declaration order: startTime must stay ahead of keys_, or the difference turns
    // negative and wraps to a huge size, and the count must stay the first member of
    // AnimationKeys.
    prefetchBytes(first, static_cast<std::size_t>(keys - first) + sizeof(std::size_t));
}

void Animation::prefetchSteppedKeys() const {
    // Zero means that no segment has been searched out yet; the upper bound guards against an
    // index left from a longer sequence.
    if (segment_ > 0 && segment_ < effectiveCount()) {
        prefetchObject(effectiveEntry(segment_ - 1));
        prefetchObject(effectiveEntry(segment_));
    }
}

} // namespace Vorel
