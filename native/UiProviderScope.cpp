#include "native/UiProviderScope.h"

namespace Vorel {

namespace {
thread_local void* uiProviderThreadScope = nullptr;
}

void* getUiProviderThreadScope() {
    return uiProviderThreadScope;
}

void setUiProviderThreadScope(void* scope) {
    uiProviderThreadScope = scope;
}

void clearUiProviderThreadScope() {
    uiProviderThreadScope = nullptr;
}

} // namespace Vorel
