/*
 * Holds one input event behind a mutex, so that one thread can fold later events into it until
 * another takes it out.
 */
#include "modules/ui/QueuedInputEvent.h"

#include "modules/ui/InputKindNames.h"

#include <utility>

namespace Module::UserInterfaceInternal {

bool QueuedInputEvent::isMove(const InputEventRecord& event) {
    return (event.kind == hoverKind && event.phase == "move") ||
           ((event.kind == pressKind || event.kind == dragKind) && event.phase == "change");
}

std::optional<InputEventRecord> QueuedInputEvent::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(event_, std::nullopt);
}

bool QueuedInputEvent::replaceWith(const InputEventRecord& later) {
    std::lock_guard lock(mutex_);
    if (!event_ || event_->kind != later.kind || event_->phase != later.phase) {
        return false;
    }
    // Summed before the assignment overwrites the stored delta: (2, 0) followed by (3, 1) leaves
    // (5, 1).
    const Point delta = event_->delta + later.delta;
    event_ = later;
    event_->delta = delta;
    return true;
}

} // namespace Module::UserInterfaceInternal
