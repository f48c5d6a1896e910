#pragma once

#include "modules/ui/InputEventRecord.h"

#include <memory>
#include <mutex>
#include <optional>

namespace Module::UserInterfaceInternal {

// One input event on its way to a script handler. A move still waiting
// there may take a later move's place, so that a script thread that falls
// behind finds one move where many came.
class QueuedInputEvent {
public:
    explicit QueuedInputEvent(InputEventRecord event) : event_(std::move(event)) {}

    // A hover moving, or a held press or a drag following the pointer.
    static bool isMove(const InputEventRecord& event);
    // The event, once (script thread).
    std::optional<InputEventRecord> take();
    // Puts `later`, a move of the same kind and phase, in place of this
    // one, its delta covering both; false once taken.
    bool replaceWith(const InputEventRecord& later);

private:
    std::mutex mutex_;
    std::optional<InputEventRecord> event_;
};

} // namespace Module::UserInterfaceInternal
