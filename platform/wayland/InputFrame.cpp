/*
 * Collects deferred samples until a protocol frame ends, then delivers them in order, with axis
 * stops moved behind the rest and an end-of-frame sample last. Axis source and wheel steps arrive
 * separately and are filled into the scrolls at flush.
 */
#include "platform/wayland/InputFrame.h"

#include <utility>

void InputFrame::queue(Vorel::InputSample sample, bool defer) {
    sample.framed = defer;
    if (defer) {
        queued_.push_back(std::move(sample));
    } else {
        send(sample);
    }
}

void InputFrame::send(const Vorel::InputSample& sample) const {
    if (deliver_) {
        deliver_(sample);
    }
}

void InputFrame::flush(const std::string& pointerType, double nowMs) {
    std::vector<Vorel::InputSample> taken;
    // Taken out first, so samples put back below, or queued by the receiver during delivery, wait
    // for a later flush instead of changing the list being walked.
    taken.swap(queued_);
    std::vector<Vorel::InputSample> stops;
    bool steppedScroll = false;
    for (auto& sample : taken) {
        if (!pointerType.empty() && pointerType != sample.source) {
            queued_.push_back(std::move(sample));
            continue;
        }
        const bool scroll = sample.kind == Vorel::InputSample::Scroll;
        if (!scroll && sample.kind != Vorel::InputSample::AxisStop) {
            send(sample);
            continue;
        }
        if (sample.framed) {
            // Scrolls and stops take the time of the frame's end; other samples keep their own.
            sample.timestamp = nowMs;
        }
        if (!scroll) {
            stops.push_back(std::move(sample));
            continue;
        }
        sample.axisSource = axisSource_;
        if (hasSteps_) {
            // One scroll per frame carries the frame's steps on both axes.
            if (steppedScroll) {
                continue;
            }
            // With steps 1 across and -2 down, the first scroll carries (1, -2) and later ones are
            // skipped, so no step counts twice.
            sample.delta = steps_;
            sample.deltaUnit = "step";
            steppedScroll = true;
        }
        send(sample);
    }
    if (deliver_) {
        for (const auto& stop : stops) {
            deliver_(stop);
        }
        Vorel::InputSample end;
        end.kind = Vorel::InputSample::FrameEnd;
        end.timestamp = nowMs;
        deliver_(end);
    }
    // Steps belong to the pointer's frame; a touch frame ending in between must leave them for it.
    if (pointerType != "touch") {
        steps_ = Point();
        hasSteps_ = false;
    }
}

void InputFrame::cancel(const std::string& reason, const std::string& pointerType,
                        const std::string& pointerId, double nowMs) {
    // The empty type flushes mouse and touch alike, so nothing queued earlier can arrive after the
    // cancel.
    flush({}, nowMs);
    Vorel::InputSample sample;
    sample.kind = Vorel::InputSample::Cancel;
    sample.cancelReason = reason;
    sample.pointerId = pointerId;
    sample.source = pointerType.empty() ? "*" : pointerType;
    sample.device = pointerType.empty() ? "*" : pointerType == "touch" ? "wayland-touch" : "mouse";
    sample.hasPosition = false;
    send(sample);
}

void InputFrame::setAxisSource(uint32_t source) {
    // 0 and any number above 2 count as a wheel.
    axisSource_ = source == 1 ? "finger" : source == 2 ? "continuous" : "wheel";
}

void InputFrame::setSteps(uint32_t axis, float steps) {
    hasSteps_ = true;
    if (axis == 1) {
        steps_.x = steps;
    } else {
        steps_.y = steps;
    }
}
