/*
 * Maps handle numbers to shared owners of renderables, in one table per scope. One mutex guards
 * the tables, while the next number is an atomic drawn outside it. Adding with a null scope uses
 * up no number, and lookups with one find nothing.
 */
#include "native/RenderableRegistry.h"

#include <utility>

namespace Vorel {

RenderableRegistry& RenderableRegistry::instance() {
    static RenderableRegistry registry;
    return registry;
}

uint32_t RenderableRegistry::add(const void* scope, std::shared_ptr<Renderable> renderable) {
    if (!scope) {
        return 0;
    }
    const uint32_t handle = nextHandle.fetch_add(1);
    std::lock_guard lock(mutex);
    byScope[scope][handle] = std::move(renderable);
    return handle;
}

std::shared_ptr<Renderable> RenderableRegistry::find(const void* scope, uint32_t handle) const {
    if (!scope) {
        return nullptr;
    }
    std::lock_guard lock(mutex);
    const auto handles = byScope.find(scope);
    if (handles == byScope.end()) {
        return nullptr;
    }
    const auto found = handles->second.find(handle);
    // The copy handed out is an owner itself, so the renderable lives on if another thread removes
    // the handle meanwhile.
    return found == handles->second.end() ? nullptr : found->second;
}

// The released renderables are freed after the lock: freeing one may reach
// code that registers or resolves handles.
void RenderableRegistry::remove(const void* scope, uint32_t handle) {
    // Declared before the lock and so destroyed after it, which is what delays the freeing.
    std::shared_ptr<Renderable> released;
    if (!scope) {
        return;
    }
    std::lock_guard lock(mutex);
    const auto handles = byScope.find(scope);
    if (handles == byScope.end()) {
        return;
    }
    const auto found = handles->second.find(handle);
    if (found == handles->second.end()) {
        return;
    }
    released = std::move(found->second);
    handles->second.erase(found);
    // An emptied table goes too, so no entry stays behind for a scope whose handles were removed
    // one by one.
    if (handles->second.empty()) {
        byScope.erase(handles);
    }
}

void RenderableRegistry::clear(const void* scope) {
    Handles released;
    if (!scope) {
        return;
    }
    std::lock_guard lock(mutex);
    const auto handles = byScope.find(scope);
    if (handles != byScope.end()) {
        released = std::move(handles->second);
        byScope.erase(handles);
    }
}

} // namespace Vorel
