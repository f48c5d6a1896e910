#pragma once

namespace Vorel {

// The calling thread's scopes: on whose behalf (a script runtime's address,
// or null) the renderable and the UI C functions act on this thread. They
// live below both the script runtime, which sets them, and those functions,
// which read them.
struct ThreadScopes {
    void* renderable = nullptr;
    void* uiProvider = nullptr;
    // Whose window-level input handlers a call sets: a native module's own
    // key while its code runs, else (null) the UI-provider scope's.
    const void* inputOwner = nullptr;
};

// The calling thread's own.
ThreadScopes& threadScopes();

} // namespace Vorel
