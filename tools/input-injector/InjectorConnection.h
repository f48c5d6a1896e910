#pragma once

#include "tools/input-injector/InjectorOutput.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_input_method_manager_v2;
struct zxdg_output_manager_v1;

namespace TeskTest {

// The injector's own connection to the compositor with the globals it
// needs; throws std::runtime_error when it cannot connect or a global is
// missing.
class InjectorConnection {
public:
    // An empty name connects to WAYLAND_DISPLAY.
    explicit InjectorConnection(const std::string& displayName);
    ~InjectorConnection();
    InjectorConnection(const InjectorConnection&) = delete;
    InjectorConnection& operator=(const InjectorConnection&) = delete;

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }
    zwlr_virtual_pointer_manager_v1* pointerManager() const { return pointerManager_; }
    zwp_virtual_keyboard_manager_v1* keyboardManager() const { return keyboardManager_; }
    zwp_input_method_manager_v2* inputMethodManager() const { return inputMethodManager_; }
    // The output of that name; an empty name gives the first one announced.
    const InjectorOutput& output(const std::string& name) const;

    void roundtrip();
    void flush();
    // Dispatches events until the predicate holds; false on timeout.
    bool dispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    static void onGlobal(void*, wl_registry*, uint32_t, const char*, uint32_t);
    static void onGlobalRemove(void*, wl_registry*, uint32_t);
    void bindGlobals();
    void bindGlobal(uint32_t name, const std::string& interface, uint32_t version);
    void release();
    void requireGlobals() const;
    void checkConnection(int result) const;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager_ = nullptr;
    zwp_input_method_manager_v2* inputMethodManager_ = nullptr;
    zxdg_output_manager_v1* outputManager_ = nullptr;
    std::vector<wl_output*> boundOutputs_;
    std::vector<std::unique_ptr<InjectorOutput>> outputs_;
};

} // namespace TeskTest
