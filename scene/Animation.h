#pragma once

#include "scene/AnimationKeys.h"
#include "scene/KeyFrame.h"
#include "scene/Noise.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Vorel {

// A key-framed animation: maps a time to a key frame by easing between the
// neighbouring keys, reports its end once through a callback and may loop.
// When no key sits at time 0, the renderable's state at start becomes one.
class Animation {
public:
    // The one generator shared by every animation; process thread only.
    static Noise& noise();

    // Replaces the keys and finalises the definition.
    void define(AnimationKeys keys);
    const AnimationKeys& definition() const { return keys_; }
    bool needsDynamicZero() const { return needsDynamicZero_; }
    // The OR of the flags of all defined keys.
    std::uint16_t flags() const { return flags_; }
    // The keys as run: the definition with the dynamic zero key, once set.
    std::size_t effectiveCount() const { return keys_.size() + (zeroSet_ ? 1 : 0); }
    const AnimationKeys::Entry& effectiveEntry(std::size_t index) const;

    void setDynamicZeroKeyFrame(const KeyFrame& key);
    // The definition at an animation-relative time, without completion handling.
    KeyFrame sample(double time) const;
    // The running keys at an absolute time; detects completion and loops.
    KeyFrame apply(const double& now);
    // Clears completion and sets the start time.
    void restart(double now);
    // Ask the memory system for what apply reads: the running state, and
    // (once that arrived) the keys it stepped between last.
    void prefetchRunningState() const;
    void prefetchSteppedKeys() const;

    // What a frame reads comes first.
    double startTime = 0.0;
    bool completed = false;
    bool looping = false;

private:
    bool needsDynamicZero_ = false;
    bool zeroSet_ = false;
    std::uint16_t flags_ = 0;
    // The later key of the interpolation apply() made last: the next frame
    // most likely falls between the same two keys, which it then finds
    // without searching (nor reading the other keys).
    std::uint32_t segment_ = 0;
    // Where the dynamic zero key sits among the effective keys.
    std::uint32_t zeroAt_ = 0;
    AnimationKeys keys_;
    AnimationKeys::Entry zero_;

public:
    std::function<void(const double&)> complete = [](const double&) {};
};

// Interpolates two keys with the later key's easing at the fraction u in [0, 1].
KeyFrame interpolateKeys(const KeyFrame& a, const KeyFrame& b, double u);

} // namespace Vorel
