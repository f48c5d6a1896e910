/*
 * Brings each live output into line with the latest scan, matching by connector id. A vanished
 * connector suspends its output, and a new size suspends it before the connector's data is taken
 * over. An inactive output then starts if the VT is held, no ready output overlaps it and its
 * display can be acquired.
 */
#include "platform/raw/RawSessionImpl.h"

#include "platform/raw/RawLayout.h"
#include "platform/raw/RawOutput.h"

#include <algorithm>

namespace Tesk {

void RawSession::Impl::reconcileOutputs() {
    for (const auto& output : live()) {
        reconcile(*output);
    }
}

void RawSession::Impl::reconcile(Output& output) {
    const auto connector =
        std::find_if(connectors.begin(), connectors.end(), [&](const Connector& entry) {
            return entry.metadata.id == output.metadata_.id;
        });
    if (connector == connectors.end()) {
        // Cleared before suspending, so a deferred retry that succeeds later does not try to
        // restart it.
        output.available_ = false;
        suspend(output);
        return;
    }
    const bool resized = connector->metadata.width != output.metadata_.width ||
                         connector->metadata.height != output.metadata_.height;
    // After a refusal the old size stays stored, so the next reconcile still sees the difference.
    if (resized && !suspend(output)) {
        return;
    }
    output.takeConnector(*connector);
    output.available_ = true;
    std::vector<LayoutRect> presenting;
    for (const auto& other : live()) {
        if (other.get() != &output && other->ready()) {
            presenting.push_back(LayoutRect::of(other->metadata_));
        }
    }
    const bool fits = !overlapsAny(LayoutRect::of(output.metadata_), presenting);
    const OutputCallbacks& bundle = output.callbacks;
    if (resized && bundle.resize) {
        bundle.resize(output.metadata_.width, output.metadata_.height);
    }
    // An output is called active only once its card is acquired.
    if (vtActive && !output.active_ && !output.suspensionPending_ && fits &&
        acquireDisplay(output)) {
        // Set before the callbacks, which therefore find the output active.
        output.active_ = true;
        if (bundle.resize) {
            bundle.resize(output.metadata_.width, output.metadata_.height);
        }
        if (bundle.outputState) {
            bundle.outputState(true);
        }
        if (!keys.focused()) {
            focus(keyboardTarget());
        }
    }
}

} // namespace Tesk
