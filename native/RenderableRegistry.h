#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Vorel {

class Renderable;

// Renderable handles of the process: shared owners of renderables, numbered
// process-wide from 1 and grouped by the scope (a runtime's address) they
// were registered under, so that a scope's handles go together. Any thread.
class RenderableRegistry {
public:
    static RenderableRegistry& instance();

    // 0 for a null scope; an empty reference gets a handle too.
    uint32_t add(const void* scope, std::shared_ptr<Renderable> renderable);
    // Empty when the scope holds no such handle.
    std::shared_ptr<Renderable> find(const void* scope, uint32_t handle) const;
    void remove(const void* scope, uint32_t handle);
    void clear(const void* scope);

private:
    using Handles = std::unordered_map<uint32_t, std::shared_ptr<Renderable>>;

    std::atomic<uint32_t> nextHandle{1};
    mutable std::mutex mutex;
    std::unordered_map<const void*, Handles> byScope;
};

} // namespace Vorel
