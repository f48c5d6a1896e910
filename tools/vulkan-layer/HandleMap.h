#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace TeskVulkanLayer {

// The layer's state for Vulkan handles of one kind; thread-safe. States are
// shared so that a call in progress keeps its state alive.
template <class Handle, class State>
class HandleMap {
public:
    void add(Handle handle, std::shared_ptr<State> state) {
        std::lock_guard lock(mutex_);
        map_[handle] = std::move(state);
    }

    std::shared_ptr<State> find(Handle handle) const {
        std::lock_guard lock(mutex_);
        const auto it = map_.find(handle);
        return it == map_.end() ? nullptr : it->second;
    }

    // Throws for a handle this layer never saw.
    std::shared_ptr<State> require(Handle handle) const {
        auto state = find(handle);
        if (!state)
            throw std::runtime_error("handle unknown to the layer");
        return state;
    }

    std::shared_ptr<State> take(Handle handle) {
        std::lock_guard lock(mutex_);
        const auto it = map_.find(handle);
        if (it == map_.end())
            return nullptr;
        auto state = std::move(it->second);
        map_.erase(it);
        return state;
    }

    // Forgets every handle that maps to `state`.
    void eraseState(const std::shared_ptr<State>& state) {
        std::lock_guard lock(mutex_);
        std::erase_if(map_, [&state](const auto& entry) { return entry.second == state; });
    }

    void clear() {
        std::lock_guard lock(mutex_);
        map_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<Handle, std::shared_ptr<State>> map_;
};

} // namespace TeskVulkanLayer
