#pragma once

#include "modules/ui/InputEventRecord.h"
#include "modules/ui/QueuedInputEvent.h"

#include <memory>
#include <mutex>

namespace Module::UserInterfaceInternal {

// The move queued last for the script thread, while nothing was queued
// after it: the only one a later move may replace, so that presses,
// releases and every other event keep their order.
class LatestQueuedMove {
public:
    // Null when `event` took the place of the move queued last for the
    // same handler; otherwise the event to queue, remembered when a move.
    std::shared_ptr<QueuedInputEvent> admit(const void* handler, InputEventRecord event);

private:
    std::mutex mutex_;
    const void* handler_ = nullptr;
    std::weak_ptr<QueuedInputEvent> move_;
};

} // namespace Module::UserInterfaceInternal
