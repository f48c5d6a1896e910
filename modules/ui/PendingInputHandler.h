#pragma once

// A callback context registered for an input handler whose installation is
// still queued. Once the C layer has taken the context it releases it; a
// queued installation that never runs (the runtime closing) releases it here.

#include "modules/ui/UiCallbackContext.h"

#include <atomic>
#include <memory>

namespace Module::UserInterfaceInternal {

class PendingInputHandler {
public:
    // Null for a handler being cleared.
    explicit PendingInputHandler(UiCallbackContext* context)
        : context(context) {}
    ~PendingInputHandler();
    PendingInputHandler(const PendingInputHandler&) = delete;
    PendingInputHandler& operator=(const PendingInputHandler&) = delete;

    // The user pointer for the C layer, which from now on releases it.
    void* handOver();
    bool isEmpty() const { return context == nullptr; }

private:
    UiCallbackContext* const context;
    std::atomic<bool> handedOver{false};
};

using SharedPendingInputHandler = std::shared_ptr<PendingInputHandler>;

} // namespace Module::UserInterfaceInternal
