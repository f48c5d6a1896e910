/*
 * Moves one motion through two slots: moved() fills the open frame's slot, and endFrame() shifts
 * it to the kept slot, overwriting a move that was not delivered yet. take() and release() empty
 * the kept slot into the hook, so order holds without a queue.
 */
#include "platform/wayland/MotionCoalescer.h"

void MotionCoalescer::moved(Point position, uint32_t modifiers, double nowMs) {
    frameMotion_ = Motion{position, modifiers, nowMs};
}

std::optional<Vorel::InputSample> MotionCoalescer::takeFrameMotion() {
    if (!frameMotion_) {
        return std::nullopt;
    }
    Vorel::InputSample sample = moveSample(*frameMotion_);
    frameMotion_.reset();
    return sample;
}

void MotionCoalescer::endFrame(double nowMs) {
    // Needs a pending frame motion: the copy is unconditional, and an empty one would discard the
    // kept move.
    kept_ = frameMotion_;
    keptFrameEndMs_ = nowMs;
    frameMotion_.reset();
}

void MotionCoalescer::take(const Vorel::InputSample& sample) {
    release();
    send(sample);
}

void MotionCoalescer::release() {
    if (!kept_) {
        return;
    }
    const Vorel::InputSample move = moveSample(*kept_);
    // Emptied before the hook runs, so a hook that calls release() again finds nothing to deliver
    // twice.
    kept_.reset();
    send(move);
    Vorel::InputSample end;
    end.kind = Vorel::InputSample::FrameEnd;
    end.timestamp = keptFrameEndMs_;
    send(end);
}

Vorel::InputSample MotionCoalescer::moveSample(const Motion& motion) {
    Vorel::InputSample sample;
    sample.kind = Vorel::InputSample::Move;
    sample.position = motion.position;
    sample.modifiers = motion.modifiers;
    sample.timestamp = motion.timestampMs;
    sample.framed = true;
    return sample;
}

void MotionCoalescer::send(const Vorel::InputSample& sample) const {
    if (deliver_) {
        deliver_(sample);
    }
}
