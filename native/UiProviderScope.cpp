/*
 * Reads, sets and clears the uiProvider slot of threadScopes, where null means no scope.
 */
#include "native/UiProviderScope.h"

#include "app/ThreadScopes.h"

namespace Vorel {

void* getUiProviderThreadScope() {
    return threadScopes().uiProvider;
}

void setUiProviderThreadScope(void* scope) {
    threadScopes().uiProvider = scope;
}

void clearUiProviderThreadScope() {
    threadScopes().uiProvider = nullptr;
}

} // namespace Vorel
