#pragma once

#include <cstdint>

struct wl_display;
struct wl_registry;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;

namespace TeskTest {

// Listens for the preferred fractional scale of one surface, on the
// surface's own connection (dispatched by its owner).
class FractionalScaleWatcher {
public:
    // Throws std::runtime_error when the compositor has no fractional scale.
    FractionalScaleWatcher(wl_display* display, wl_surface* surface);
    ~FractionalScaleWatcher();
    FractionalScaleWatcher(const FractionalScaleWatcher&) = delete;
    FractionalScaleWatcher& operator=(const FractionalScaleWatcher&) = delete;

    // The last preferred scale in 120ths; 0 until the first arrives.
    uint32_t preferred() const { return preferred_; }

private:
    static void onGlobal(void*, wl_registry*, uint32_t, const char*, uint32_t);
    static void onPreferredScale(void*, wp_fractional_scale_v1*, uint32_t);

    wl_registry* registry_ = nullptr;
    wp_fractional_scale_manager_v1* manager_ = nullptr;
    wp_fractional_scale_v1* scale_ = nullptr;
    uint32_t preferred_ = 0;
};

} // namespace TeskTest
