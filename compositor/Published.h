#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace Tesk {

// A value set from any thread and read whole on the main thread: a reader
// gets the last published value or the one before it, never a mix, and keeps
// it alive while it uses it.
template <class Value>
class Published {
public:
    void publish(Value value) {
        std::shared_ptr<const Value> next = std::make_shared<const Value>(std::move(value));
        std::lock_guard lock(mutex);
        current_.swap(next);
    }
    void clear() {
        std::shared_ptr<const Value> previous;
        std::lock_guard lock(mutex);
        current_.swap(previous);
    }
    // Null while nothing is published.
    std::shared_ptr<const Value> current() const {
        std::lock_guard lock(mutex);
        return current_;
    }

private:
    mutable std::mutex mutex;
    std::shared_ptr<const Value> current_;
};

} // namespace Tesk
