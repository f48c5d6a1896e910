#pragma once

#include "app/InputSample.h"
#include "app/Point.h"

#include <cstdint>
#include <functional>
#include <optional>

// Mouse motion that arrives faster than it is dispatched collapses into the
// latest: a pointer frame that only moves the mouse is kept as a position
// until the dispatch pass ends or anything else comes, and a later such
// frame replaces it. Presses, releases, scrolls, leaves, touches and
// cancels go out in their order, after the move kept before them. A kept
// move costs no sample until it goes out, so that a flood of motion is
// cheap to dispatch.
class MotionCoalescer {
public:
    using Hook = std::function<void(const Vorel::InputSample&)>;

    explicit MotionCoalescer(const Hook& deliver) : deliver_(deliver) {}

    // A framed mouse motion that opens its frame.
    void moved(Point position, uint32_t modifiers, double nowMs);
    bool frameMotionPending() const { return frameMotion_.has_value(); }
    // The frame's motion as a sample, when another sample joins its frame.
    std::optional<Vorel::InputSample> takeFrameMotion();
    // The frame ended with only its motion: it replaces the kept one.
    void endFrame(double nowMs);
    // Delivers a sample after the kept move.
    void take(const Vorel::InputSample& sample);
    // Delivers the kept move and its frame end.
    void release();

private:
    struct Motion {
        Point position;
        uint32_t modifiers = 0;
        double timestampMs = 0.0;
    };

    static Vorel::InputSample moveSample(const Motion& motion);
    void send(const Vorel::InputSample& sample) const;

    const Hook& deliver_;
    std::optional<Motion> frameMotion_;
    std::optional<Motion> kept_;
    double keptFrameEndMs_ = 0.0;
};
