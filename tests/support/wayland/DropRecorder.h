#pragma once

#include <string>
#include <vector>

struct wl_data_device;
struct wl_data_device_manager;
struct wl_data_offer;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_surface;

namespace TeskTest {

// A drop target on an existing connection (a window's, dispatched by its
// owner): accepts the first type a drag offers for copying, and on the drop
// reads the data and finishes.
class DropRecorder {
public:
    // Throws std::runtime_error without a data device manager or seat.
    explicit DropRecorder(wl_display* display);
    ~DropRecorder();
    DropRecorder(const DropRecorder&) = delete;
    DropRecorder& operator=(const DropRecorder&) = delete;

    // A drag entered and its offer was accepted.
    bool accepted() const { return accepted_; }
    const std::vector<std::string>& offeredTypes() const { return offeredTypes_; }
    // The data of the drop, once it came.
    const std::string& dropped() const { return dropped_; }
    bool hasDropped() const { return hasDropped_; }

private:
    static void onGlobal(void*, wl_registry*, uint32_t, const char*, uint32_t);
    static void onDataOffer(void*, wl_data_device*, wl_data_offer*);
    static void onEnter(void*, wl_data_device*, uint32_t, wl_surface*, int32_t, int32_t,
                        wl_data_offer*);
    static void onLeave(void*, wl_data_device*);
    static void onDrop(void*, wl_data_device*);
    static void onOfferType(void*, wl_data_offer*, const char*);
    void readOffer();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_data_device_manager* manager_ = nullptr;
    wl_data_device* device_ = nullptr;
    wl_data_offer* offer_ = nullptr;
    std::vector<std::string> offeredTypes_;
    bool accepted_ = false;
    bool hasDropped_ = false;
    std::string dropped_;
};

} // namespace TeskTest
