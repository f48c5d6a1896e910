#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace threaded {

// A queue shared between threads under a readers-writer protocol that favours
// writers: once a writer asks for access, new readers wait, so a consumer that
// keeps testing for content cannot starve the producer. The mutex guards only
// the access counters; the items are touched outside it while access is granted.
template <typename T>
class queue {
public:
    void push(T item) {
        WriteSection section(*this);
        items.push_back(std::move(item));
    }

    bool empty() const {
        ReadSection section(*this);
        return items.empty();
    }

    // The oldest item, or nothing when the queue is empty; never waits for content.
    std::optional<T> tryPop() {
        if (empty()) {
            return std::nullopt;
        }
        WriteSection section(*this);
        // Another consumer may have taken the last item between the two sections.
        if (items.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(items.front()));
        items.pop_front();
        return item;
    }

private:
    class ReadSection {
    public:
        explicit ReadSection(const queue& owner)
            : owner(owner) {
            std::unique_lock lock(owner.mutex);
            owner.readersCondition.wait(lock, [&] { return owner.waitingWriters == 0; });
            ++owner.readers;
        }
        ~ReadSection() {
            {
                std::lock_guard lock(owner.mutex);
                --owner.readers;
            }
            owner.writersCondition.notify_one();
        }
        ReadSection(const ReadSection&) = delete;
        ReadSection& operator=(const ReadSection&) = delete;

    private:
        const queue& owner;
    };

    class WriteSection {
    public:
        explicit WriteSection(const queue& owner)
            : owner(owner) {
            std::unique_lock lock(owner.mutex);
            ++owner.waitingWriters;
            owner.writersCondition.wait(
                lock, [&] { return owner.readers == 0 && owner.writerActive == 0; });
            owner.writerActive = 1;
        }
        ~WriteSection() {
            std::lock_guard lock(owner.mutex);
            --owner.waitingWriters;
            owner.writerActive = 0;
            if (owner.waitingWriters > 0) {
                owner.writersCondition.notify_one();
            } else {
                owner.readersCondition.notify_all();
            }
        }
        WriteSection(const WriteSection&) = delete;
        WriteSection& operator=(const WriteSection&) = delete;

    private:
        const queue& owner;
    };

    mutable std::mutex mutex;
    mutable std::condition_variable readersCondition;
    mutable std::condition_variable writersCondition;
    mutable int32_t readers = 0;
    mutable int32_t waitingWriters = 0;
    mutable int32_t writerActive = 0;
    std::deque<T> items;
};

} // namespace threaded
