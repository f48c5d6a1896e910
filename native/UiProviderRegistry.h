#pragma once

#include "native/UiProvider.h"

namespace Vorel {

// The process-wide providers, callable from any thread: one global provider
// and one provider per scope key (compared by address, never dereferenced).
void setGlobalUiProvider(UiProvider provider);
// Leaves a provider without windows or registry, owned by the calling thread.
void clearGlobalUiProvider();
// A null scope changes nothing.
void setScopedUiProvider(void* scope, UiProvider provider);
void clearScopedUiProvider(void* scope);
// The provider of the calling thread's UI-provider scope when one is
// registered, else the global provider.
UiProvider resolveUiProvider();

} // namespace Vorel
