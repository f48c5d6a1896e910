/*
 * Merges queued moves per handler under one mutex; any other event forgets them all, so later
 * moves queue behind it.
 */
#include "modules/ui/LatestQueuedMove.h"

#include <utility>

namespace Module::UserInterfaceInternal {

std::shared_ptr<QueuedInputEvent> LatestQueuedMove::admit(const void* handler,
                                                          InputEventRecord event) {
    std::lock_guard lock(mutex_);
    if (!QueuedInputEvent::isMove(event)) {
        moves_.clear();
        return std::make_shared<QueuedInputEvent>(std::move(event));
    }
    std::weak_ptr<QueuedInputEvent>& latest = moves_[handler];
    // The event is passed unmoved, because an expired or refusing entry still needs it below.
    if (const auto queued = latest.lock(); queued && queued->replaceWith(event)) {
        return nullptr;
    }
    auto queued = std::make_shared<QueuedInputEvent>(std::move(event));
    latest = queued;
    return queued;
}

} // namespace Module::UserInterfaceInternal
