#pragma once

namespace Vorel {

// The calling thread's UI-provider scope: the UI and input C functions called
// on a thread act through the provider registered for its scope.
void* getUiProviderThreadScope();
void setUiProviderThreadScope(void* scope);
void clearUiProviderThreadScope();

} // namespace Vorel
