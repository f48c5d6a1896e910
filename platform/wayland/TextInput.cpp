/*
 * Connects the text-input-v3 protocol objects to TextInputSync and to the window that has the
 * focus. Preedit, commit and delete events are collected in sync_ until a done event closes the
 * batch, which deliver then hands to the focused window's hook. In the other direction sync passes
 * the window's state to sync_, which calls back through the private request overrides at the end.
 * focus_ links both paths, so it has to stay set until the last delivery or disable has gone out.
 */
#include "platform/wayland/TextInput.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include "text-input-unstable-v3-client-protocol.h"

#include <wayland-client.h>

void TextInput::bindManager(zwp_text_input_manager_v3* manager, uint32_t globalName) {
    manager_ = manager;
    // The name is kept because the registry announces a removal by name alone.
    managerName_ = globalName;
}

bool TextInput::removeGlobal(uint32_t globalName) {
    if (manager_ == nullptr || globalName != managerName_) {
        return false;
    }
    release();
    return true;
}

void TextInput::create(wl_seat* seat) {
    // May be called again whenever the manager or the seat turns up; a call made too early, or
    // with an object already there, changes nothing.
    if (manager_ == nullptr || seat == nullptr || textInput_ != nullptr) {
        return;
    }
    textInput_ = zwp_text_input_manager_v3_get_text_input(manager_, seat);
    // Static because libwayland keeps the pointer to the listener and does not copy it.
    static const zwp_text_input_v3_listener listener = {&TextInput::onEnter,   &TextInput::onLeave,
                                                        &TextInput::onPreedit, &TextInput::onCommit,
                                                        &TextInput::onDelete,  &TextInput::onDone};
    zwp_text_input_v3_add_listener(textInput_, &listener, this);
}

void TextInput::destroy() {
    // Has to come before the clearing below: deliver finds the window through focus_.
    if (sync_.enabled()) {
        deliver(TextInputEdit{});
    }
    if (textInput_ != nullptr) {
        zwp_text_input_v3_destroy(textInput_);
        textInput_ = nullptr;
    }
    focus_ = nullptr;
    sync_.reset();
}

void TextInput::release() {
    destroy();
    if (manager_ != nullptr) {
        zwp_text_input_manager_v3_destroy(manager_);
        manager_ = nullptr;
    }
}

WaylandClient* TextInput::focusedClient() const {
    if (focus_ == nullptr) {
        return nullptr;
    }
    const auto& registry = session_.registry();
    return registry.client(registry.owner(focus_));
}

void TextInput::sync(bool reenable) {
    WaylandClient* client = focusedClient();
    if (textInput_ == nullptr || client == nullptr) {
        return;
    }
    sync_.sync(client->text_input_state(), reenable);
}

void TextInput::detach(WaylandClient& client) {
    if (focus_ == nullptr || focusedClient() != &client) {
        return;
    }
    client.disable_text_input();
    // focus_ is cleared after this call, which would otherwise find no window and send no disable.
    sync(false);
    focus_ = nullptr;
    sync_.leave();
}

void TextInput::deliver(const TextInputEdit& edit) {
    WaylandClient* client = focusedClient();
    if (client != nullptr && client->on_text_input_edit) {
        // The id is that of the last enabled state, so the window can tell an edit meant for an
        // earlier field.
        client->on_text_input_edit(edit, static_cast<uint32_t>(sync_.stateId()));
    }
}

void TextInput::onEnter(void* data, zwp_text_input_v3*, wl_surface* surface) {
    auto* self = static_cast<TextInput*>(data);
    // A surface whose window is gone (its proxy retired, soon freed) takes
    // no focus: its address may come back for another surface.
    if (self->session_.registry().owner(surface) == 0) {
        return;
    }
    self->focus_ = surface;
    // Forgets the previous enable, so that the sync below sends a new one if the window has text
    // input on.
    self->sync_.enter();
    self->sync(false);
}

void TextInput::onLeave(void* data, zwp_text_input_v3*, wl_surface* surface) {
    auto* self = static_cast<TextInput*>(data);
    if (surface == nullptr || surface != self->focus_) {
        return;
    }
    // The window drops the preedit it shows.
    self->deliver(TextInputEdit{});
    self->focus_ = nullptr;
    self->sync_.leave();
}

void TextInput::onPreedit(void* data, zwp_text_input_v3*, const char* text, int32_t begin,
                          int32_t end) {
    static_cast<TextInput*>(data)->sync_.setPreedit(text, begin, end);
}

void TextInput::onCommit(void* data, zwp_text_input_v3*, const char* text) {
    static_cast<TextInput*>(data)->sync_.setCommit(text);
}

void TextInput::onDelete(void* data, zwp_text_input_v3*, uint32_t before, uint32_t after) {
    static_cast<TextInput*>(data)->sync_.setDeletion(before, after);
}

void TextInput::onDone(void* data, zwp_text_input_v3*, uint32_t serial) {
    auto* self = static_cast<TextInput*>(data);
    const auto edit = self->sync_.done(serial);
    // An edit from before the current enable is dropped, and a held-back state stays held.
    if (!edit) {
        return;
    }
    self->deliver(*edit);
    // The window may have changed its state inside the hook.
    if (self->sync_.resyncDue()) {
        self->sync(false);
    }
}

// The requests from here on use textInput_ unchecked: they are reached through sync, which returns
// early while it is null.
void TextInput::enable() {
    zwp_text_input_v3_enable(textInput_);
}

void TextInput::disable() {
    zwp_text_input_v3_disable(textInput_);
}

void TextInput::surroundingText(const std::string& text, int32_t cursor, int32_t anchor) {
    zwp_text_input_v3_set_surrounding_text(textInput_, text.c_str(), cursor, anchor);
}

void TextInput::changeCause(uint32_t cause) {
    zwp_text_input_v3_set_text_change_cause(textInput_, cause);
}

void TextInput::contentType(uint32_t hint, uint32_t purpose) {
    zwp_text_input_v3_set_content_type(textInput_, hint, purpose);
}

void TextInput::cursorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    zwp_text_input_v3_set_cursor_rectangle(textInput_, x, y, width, height);
}

void TextInput::commit() {
    zwp_text_input_v3_commit(textInput_);
    // Requests wait in libwayland's buffer; the flush sends them without waiting for the next pass
    // of the event loop.
    wl_display_flush(session_.globals().display);
}
