#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

// How many paste and drag-data writer threads may run at once. Each request
// a peer makes gets a thread of its own, so a peer asking in a loop is
// refused beyond the capacity instead of making threads without end.
class WriterSlots {
public:
    // Slot holder: the slot is free again when the last copy goes.
    using Slot = std::shared_ptr<void>;

    explicit WriterSlots(std::size_t capacity)
        : capacity_(capacity) {}
    WriterSlots(const WriterSlots&) = delete;
    WriterSlots& operator=(const WriterSlots&) = delete;

    // Empty when every slot is taken.
    Slot take();
    std::size_t capacity() const { return capacity_; }
    std::size_t inUse() const { return used_.load(); }

    // The slots every writer of the process shares.
    static WriterSlots& process();
    static constexpr std::size_t processCapacity = 8;

private:
    const std::size_t capacity_;
    std::atomic<std::size_t> used_{0};
};
