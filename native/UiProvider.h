#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace Vorel {

class WindowProvider;
struct UiRegistry;

// Where the UI and input C functions find the windows and their UIs.
struct UiProvider {
    // Told of every input handler set registered: (window id, owner key, reason).
    using RegistrationHook = std::function<void(uint32_t, const void*, const std::string&)>;

    WindowProvider* windowProvider = nullptr;
    UiRegistry* uiRegistry = nullptr;
    // The only thread on which the UI functions run; the constructing thread.
    std::thread::id ownerThread = std::this_thread::get_id();
    // Empty in the providers the application installs.
    RegistrationHook registrationHook;
};

} // namespace Vorel
