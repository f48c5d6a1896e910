#pragma once

#include "platform/wayland/TextInputRequests.h"
#include "platform/wayland/TextInputSync.h"

#include <cstdint>

class WaylandClient;
class WaylandSession;
struct wl_seat;
struct wl_surface;
struct zwp_text_input_manager_v3;
struct zwp_text_input_v3;

// The process's one text input (text-input-v3): it follows the compositor's
// text-input focus, sends the focused window's state, and hands the input
// method's edits to that window. Main thread only.
class TextInput : private TextInputRequests {
public:
    explicit TextInput(WaylandSession& session) : session_(session), sync_(*this) {}
    ~TextInput() override = default;
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    void bindManager(zwp_text_input_manager_v3* manager, uint32_t globalName);
    // The global went away: the text input goes with it; true when name was
    // the manager's.
    bool removeGlobal(uint32_t globalName);
    // Makes the text input once both the manager and the seat are known.
    void create(wl_seat* seat);
    // Tells the focused window its preedit is gone and destroys the object.
    void destroy();
    // Destroys the object and the manager (the global went away or the
    // session is closing).
    void release();
    // Sends the focused window's state; re-enables when asked.
    void sync(bool reenable);
    // The client is going away: a focused one is disabled and forgotten.
    void detach(WaylandClient& client);

    bool exists() const { return textInput_ != nullptr; }
    wl_surface* focus() const { return focus_; }
    zwp_text_input_manager_v3* manager() const { return manager_; }

private:
    static void onEnter(void* data, zwp_text_input_v3*, wl_surface* surface);
    static void onLeave(void* data, zwp_text_input_v3*, wl_surface* surface);
    static void onPreedit(void* data, zwp_text_input_v3*, const char* text, int32_t begin,
                          int32_t end);
    static void onCommit(void* data, zwp_text_input_v3*, const char* text);
    static void onDelete(void* data, zwp_text_input_v3*, uint32_t before, uint32_t after);
    static void onDone(void* data, zwp_text_input_v3*, uint32_t serial);

    WaylandClient* focusedClient() const;
    void deliver(const TextInputEdit& edit);

    void enable() override;
    void disable() override;
    void surroundingText(const std::string& text, int32_t cursor, int32_t anchor) override;
    void changeCause(uint32_t cause) override;
    void contentType(uint32_t hint, uint32_t purpose) override;
    void cursorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void commit() override;

    WaylandSession& session_;
    TextInputSync sync_;
    zwp_text_input_manager_v3* manager_ = nullptr;
    uint32_t managerName_ = 0;
    zwp_text_input_v3* textInput_ = nullptr;
    wl_surface* focus_ = nullptr;
};
