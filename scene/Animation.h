#pragma once

#include "scene/KeyFrame.h"
#include "scene/Noise.h"

#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace Vorel {

// A key-framed animation: maps a time to a key frame by easing between the
// neighbouring keys, reports its end once through a callback and may loop.
// When no key sits at time 0, the renderable's state at start becomes one.
class Animation {
public:
    using KeyMap = std::map<double, KeyFrame>;
    // Sorted by time: stepped through on every frame, so kept contiguous.
    using KeyList = std::vector<std::pair<double, KeyFrame>>;

    // The one generator shared by every animation; process thread only.
    static Noise& noise();

    // Replaces the keys and finalises the definition.
    void define(KeyMap keys);
    // Completes a definition whose keys were inserted directly.
    void finaliseDefinition();
    void setDynamicZeroKeyFrame(const KeyFrame& key);
    // The definition at an animation-relative time, without completion
    // handling. Valid until the next sample or apply.
    const KeyFrame& sample(double time);
    // The running keys at an absolute time; detects completion and loops.
    // Valid until the next sample or apply, or a change of the keys.
    const KeyFrame& apply(const double& now);
    // Clears completion and sets the start time.
    void restart(double now);

    std::function<void(const double&)> complete = [](const double&) {};
    bool completed = false;
    bool looping = false;
    double startTime = 0.0;
    KeyMap definition;
    // The definition with the dynamic zero key, once set.
    KeyList effective;
    bool needsDynamicZero = false;
    std::uint16_t flags = 0;

private:
    // The interpolation sample() or apply() returned last.
    KeyFrame stepped_;
    // The later key of the interpolation apply() made last: the next frame
    // most likely falls between the same two keys, which it then finds
    // without searching (nor reading the other keys).
    std::size_t segment_ = 0;
};

// Interpolates two keys with the later key's easing at the fraction u in [0, 1].
KeyFrame interpolateKeys(const KeyFrame& a, const KeyFrame& b, double u);

} // namespace Vorel
