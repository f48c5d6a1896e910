#pragma once

#include "scene/Animation.h"

// A move of one pixel down and back, every second, looping: what the frame
// benchmarks animate their items with.
inline Vorel::Animation bobbingAnimation() {
    const auto at = [](float y) {
        Vorel::KeyFrame key;
        key.flags = Vorel::KeyFrame::Position;
        key.position = Point(0, y);
        return key;
    };
    Vorel::Animation animation;
    animation.define({{0.0, at(0)}, {0.5, at(1)}, {1.0, at(0)}});
    animation.looping = true;
    return animation;
}
