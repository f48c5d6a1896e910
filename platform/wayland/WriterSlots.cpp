/*
 * Limits concurrent holders with one atomic count; a handle's deleter gives its slot back, so the
 * WriterSlots must outlive its handles.
 */
#include "platform/wayland/WriterSlots.h"

WriterSlots::Slot WriterSlots::take() {
    std::size_t used = used_.load();
    do {
        if (used >= capacity_) {
            return nullptr;
        }
    } while (!used_.compare_exchange_weak(used, used + 1));
    return Slot(this, [](void* slots) { static_cast<WriterSlots*>(slots)->used_.fetch_sub(1); });
}

WriterSlots& WriterSlots::process() {
    static WriterSlots slots(processCapacity);
    return slots;
}
