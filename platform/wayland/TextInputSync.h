#pragma once

#include "platform/wayland/TextInputEdit.h"
#include "platform/wayland/TextInputRequests.h"
#include "app/TextInputState.h"

#include <cstdint>
#include <optional>

// Keeps the input method in step with the focused window's text-input
// state: when to enable again, which done events still belong to the
// current enable, and holding a state change back while the input method
// lags behind the commits sent.
class TextInputSync {
public:
    explicit TextInputSync(TextInputRequests& requests) : requests_(requests) {}

    // Whether a change from stored to next needs a new enable.
    static bool needsReenable(const TextInputState& stored, const TextInputState& next);

    // Sends the focused window's state (sync of a focused client).
    void sync(const TextInputState& focused, bool reenable);
    // Focus arrived on a new surface.
    void enter();
    // Focus left, or the text input went away: forgets the enable, the
    // pending edit and the counters' meaning for the current enable.
    void leave();
    // The text-input object was destroyed: also the commit count restarts.
    void reset();

    void setPreedit(const char* text, int32_t begin, int32_t end);
    void setCommit(const char* text);
    void setDeletion(uint32_t before, uint32_t after);
    // A done event: the edit to deliver, or none when it predates the
    // current enable. After delivering, resyncDue says whether a held-back
    // state must now be sent.
    std::optional<TextInputEdit> done(uint32_t serial);
    bool resyncDue() const { return !outdated_ && resync_; }

    bool enabled() const { return enabled_; }
    int32_t stateId() const { return stateId_; }
    uint32_t commits() const { return commits_; }

private:
    void sendState(const TextInputState& state);
    void commit();

    TextInputRequests& requests_;
    bool enabled_ = false;
    uint32_t commits_ = 0;
    uint32_t enableSerial_ = 0;
    int32_t stateId_ = 0;
    bool outdated_ = false;
    bool resync_ = false;
    TextInputEdit pending_;
};
