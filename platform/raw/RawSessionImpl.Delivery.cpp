/*
 * Hands input samples to an output's window and ends its sequences when it stops taking them.
 */
#include "platform/raw/RawSessionImpl.h"

#include "platform/raw/RawInputRules.h"
#include "platform/raw/RawOutput.h"

namespace Tesk {

void RawSession::Impl::sample(const std::shared_ptr<Output>& output, Vorel::InputSample sample) {
    if (!output || !output->ready() || !output->pointerEvents_) {
        return;
    }
    const OutputMetadata& place = output->metadata_;
    // Converts from layout to output coordinates: a pointer at x 2000 on an output placed at 1920
    // arrives as 80.
    sample.position = Point(sample.position.x - static_cast<float>(place.x),
                            sample.position.y - static_cast<float>(place.y));
    sample.modifiers = input.modifierMask();
    const OutputCallbacks& bundle = output->bundle();
    if (bundle.redraw) {
        bundle.redraw();
    }
    if (bundle.input) {
        bundle.input(sample);
    }
}

void RawSession::Impl::cancel(Output& output, const char* reason) {
    // Sent without asking ready() or pointerEvents_, because setPointerEvents() has already
    // cleared that flag when it calls this.
    if (output.bundle().input) {
        output.bundle().input(rawCancelSample("*", "*", reason));
    }
    // Contacts whose output is already gone stay until their device ends them.
    std::erase_if(contacts, [&](const auto& entry) {
        if (entry.second.lock().get() != &output) {
            return false;
        }
        // Positions share the contact's key, so both go together and no position outlives its
        // contact here.
        contactPositions.erase(entry.first);
        return true;
    });
    for (auto& [handle, device] : deviceTable) {
        if (device.pointerCapture.lock().get() == &output) {
            device.pointerCapture.reset();
        }
    }
}

} // namespace Tesk
