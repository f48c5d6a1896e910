#include "modules/ui/LatestQueuedMove.h"

#include <utility>

namespace Module::UserInterfaceInternal {

std::shared_ptr<QueuedInputEvent> LatestQueuedMove::admit(const void* handler,
                                                          InputEventRecord event) {
    std::lock_guard lock(mutex_);
    const bool move = QueuedInputEvent::isMove(event);
    if (move && handler == handler_) {
        if (const auto queued = move_.lock(); queued && queued->replaceWith(event)) {
            return nullptr;
        }
    }
    auto queued = std::make_shared<QueuedInputEvent>(std::move(event));
    if (move) {
        handler_ = handler;
        move_ = queued;
    } else {
        handler_ = nullptr;
        move_.reset();
    }
    return queued;
}

} // namespace Module::UserInterfaceInternal
