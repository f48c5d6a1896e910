#pragma once

#include "native/UiProvider.h"

#include <cstdint>
#include <memory>

namespace Vorel {

class Window;
class UserInterface;

// One call of a UI or input C function: the calling thread's provider,
// resolved once and used for the thread check and every lookup.
class UiCall {
public:
    UiCall();

    // False, after logging the error row, when the calling thread is not the
    // provider's owner thread.
    bool onOwnerThread() const;
    // The window's record; null for an unknown window or without a provider.
    Window* window(uint32_t windowId) const;
    // The window's UI, made on first use and kept at the window's size; null
    // for an unknown window or without a registry. Holding it keeps the UI
    // alive through whatever the call sets off.
    std::shared_ptr<UserInterface> ui(uint32_t windowId) const;
    const UiProvider& provider() const { return provider_; }

private:
    UiProvider provider_;
};

} // namespace Vorel
