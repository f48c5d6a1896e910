/*
 * Keeps the process's UI providers behind one mutex and answers which of them the calling thread
 * uses. Setting and clearing replace or remove whole entries, and resolving tries the entry of the
 * thread's scope before it falls back to the global one. Callers get a copy, so no reference into
 * the shared state leaves the lock.
 */
#include "native/UiProviderRegistry.h"

#include "native/UiProviderScope.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace Vorel {

namespace {

// The global provider and the scoped ones, guarded together.
struct ProviderRegistry {
    std::mutex mutex;
    UiProvider global;
    std::unordered_map<void*, UiProvider> scoped;
};

ProviderRegistry& registry() {
    // Built on the first call, which C++ makes thread-safe.
    static ProviderRegistry instance;
    return instance;
}

} // namespace

void setGlobalUiProvider(UiProvider provider) {
    ProviderRegistry& providers = registry();
    std::lock_guard lock(providers.mutex);
    providers.global = std::move(provider);
}

void clearGlobalUiProvider() {
    setGlobalUiProvider(UiProvider{});
}

void setScopedUiProvider(void* scope, UiProvider provider) {
    if (scope == nullptr) {
        return;
    }
    ProviderRegistry& providers = registry();
    std::lock_guard lock(providers.mutex);
    // A second provider for the same scope replaces the first.
    providers.scoped.insert_or_assign(scope, std::move(provider));
}

void clearScopedUiProvider(void* scope) {
    ProviderRegistry& providers = registry();
    std::lock_guard lock(providers.mutex);
    providers.scoped.erase(scope);
}

UiProvider resolveUiProvider() {
    // Read before locking, as it belongs to the calling thread alone.
    void* const scope = getUiProviderThreadScope();
    ProviderRegistry& providers = registry();
    std::lock_guard lock(providers.mutex);
    if (scope != nullptr) {
        const auto found = providers.scoped.find(scope);
        if (found != providers.scoped.end()) {
            return found->second;
        }
    }
    return providers.global;
}

} // namespace Vorel
