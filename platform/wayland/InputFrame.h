#pragma once

#include "app/InputSample.h"

#include <functional>
#include <string>
#include <vector>

// One window's pointer and touch samples of the protocol frame in progress:
// they wait here until the frame ends and then go out together, closed by an
// end-of-frame sample, with scrolls completed by the frame's axis source and
// wheel steps.
class InputFrame {
public:
    using Hook = std::function<void(const Vorel::InputSample&)>;

    explicit InputFrame(const Hook& deliver) : deliver_(deliver) {}

    // Deferred samples wait for the frame's end; others go out at once.
    void queue(Vorel::InputSample sample, bool defer);
    // Delivers the waiting samples of one pointer type ("mouse", "touch";
    // empty: all) and the end of the frame at time nowMs; samples of other
    // types keep waiting.
    void flush(const std::string& pointerType, double nowMs);
    // Delivers everything waiting, then one cancel sample.
    void cancel(const std::string& reason, const std::string& pointerType,
                const std::string& pointerId, double nowMs);
    // Sends the samples directly: no frame, no modifiers.
    void send(const Vorel::InputSample& sample) const;

    // The axis source of pointer frames from now on (the protocol's numbers).
    void setAxisSource(uint32_t source);
    // Wheel steps of the current pointer frame; axis 1 horizontal, else vertical.
    void setSteps(uint32_t axis, float steps);
    bool empty() const { return queued_.empty(); }

private:
    const Hook& deliver_;
    std::vector<Vorel::InputSample> queued_;
    std::string axisSource_ = "unknown";
    Point steps_;
    bool hasSteps_ = false;
};
