#pragma once

#include <thread>

namespace Vorel {

class WindowProvider;
struct UiRegistry;

// Where the UI and input C functions find the windows and their UIs.
struct UiProvider {
    WindowProvider* windowProvider = nullptr;
    UiRegistry* uiRegistry = nullptr;
    // The only thread on which the UI functions run; the constructing thread.
    std::thread::id ownerThread = std::this_thread::get_id();
};

} // namespace Vorel
