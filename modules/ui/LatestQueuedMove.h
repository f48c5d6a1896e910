#pragma once

#include "modules/ui/InputEventRecord.h"
#include "modules/ui/QueuedInputEvent.h"

#include <map>
#include <memory>
#include <mutex>

namespace Module::UserInterfaceInternal {

// The moves queued for the script thread since any other event was: each
// handler's latest may take a later move's place, so that presses,
// releases and every other event keep their order, and moves never pass
// them.
class LatestQueuedMove {
public:
    // Null when `event` took the place of the handler's latest queued
    // move; otherwise the event to queue, remembered when a move.
    std::shared_ptr<QueuedInputEvent> admit(const void* handler, InputEventRecord event);

private:
    std::mutex mutex_;
    std::map<const void*, std::weak_ptr<QueuedInputEvent>> moves_;
};

} // namespace Module::UserInterfaceInternal
