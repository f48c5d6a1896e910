/*
 * Resolves the provider once per call object and answers the thread check and the window and UI
 * lookups from that copy.
 */
#include "native/UiCall.h"

#include "app/Logger.h"
#include "compositor/Window.h"
#include "compositor/WindowProvider.h"
#include "native/UiProviderRegistry.h"
#include "ui/UiRegistry.h"

#include <thread>

namespace Vorel {

UiCall::UiCall()
    : provider_(resolveUiProvider()) {}

bool UiCall::onOwnerThread() const {
    if (std::this_thread::get_id() == provider_.ownerThread) {
        return true;
    }
    Logger::error("Presentation API called outside the process thread");
    return false;
}

Window* UiCall::window(uint32_t windowId) const {
    return provider_.windowProvider ? provider_.windowProvider->getWindow(windowId) : nullptr;
}

std::shared_ptr<UserInterface> UiCall::ui(uint32_t windowId) const {
    if (!provider_.uiRegistry) {
        return nullptr;
    }
    // The window is looked up first, so ensure is not reached for an unknown id and gets the
    // window's current width and height.
    const Window* record = window(windowId);
    return record ? provider_.uiRegistry->ensure(windowId, record->width, record->height) : nullptr;
}

} // namespace Vorel
