/*
 * Decides which requests a state change causes and which edits of the input method still count.
 * Both rest on commits_, which counts commits the way the compositor does, so that a done event's
 * serial tells which commit it had seen. The event setters fill pending_, and done empties it.
 */
#include "platform/wayland/TextInputSync.h"

#include <utility>

bool TextInputSync::needsReenable(const TextInputState& stored, const TextInputState& next) {
    if (!stored.enabled || !next.enabled) {
        return false;
    }
    // sendState leaves out an absent surrounding text or rectangle, so a plain commit could not
    // withdraw one sent earlier; a new enable can.
    const bool contentChanged = stored.contentHint != next.contentHint ||
                                stored.contentPurpose != next.contentPurpose ||
                                stored.hasSurroundingText != next.hasSurroundingText;
    return contentChanged || stored.hasCursorRectangle != next.hasCursorRectangle;
}

void TextInputSync::sync(const TextInputState& focused, bool reenable) {
    if (!focused.enabled) {
        if (!enabled_) {
            return;
        }
        requests_.disable();
        enabled_ = false;
        pending_ = {};
        commit();
        return;
    }
    const bool sameField = !reenable && enabled_ && stateId_ == focused.inputId;
    if (sameField && outdated_) {
        // The input method has not seen the last commit yet.
        resync_ = true;
        return;
    }
    if (!sameField) {
        requests_.enable();
        enabled_ = true;
        // The commit below will have this number: with commits_ at 4 the enable is 5, so done(4)
        // is dropped and done(5) accepted.
        enableSerial_ = commits_ + 1;
        stateId_ = focused.inputId;
        pending_ = {};
    }
    sendState(focused);
    commit();
}

void TextInputSync::sendState(const TextInputState& state) {
    if (state.hasSurroundingText) {
        requests_.surroundingText(state.surroundingText, state.cursor, state.anchor);
    }
    requests_.changeCause(state.changeCause);
    requests_.contentType(state.contentHint, state.contentPurpose);
    if (state.hasCursorRectangle) {
        const auto& r = state.cursorRectangle;
        requests_.cursorRectangle(r[0], r[1], r[2], r[3]);
    }
}

void TextInputSync::commit() {
    requests_.commit();
    ++commits_;
    outdated_ = false;
    resync_ = false;
}

void TextInputSync::enter() {
    enabled_ = false;
    outdated_ = false;
    pending_ = {};
}

void TextInputSync::leave() {
    enabled_ = false;
    outdated_ = false;
    resync_ = false;
    pending_ = {};
}

void TextInputSync::reset() {
    leave();
    // A new object counts its commits from zero; leave keeps the count, because the same object
    // goes on.
    commits_ = 0;
    enableSerial_ = 0;
}

void TextInputSync::setPreedit(const char* text, int32_t begin, int32_t end) {
    pending_.preedit = text == nullptr ? "" : text;
    pending_.cursorBegin = begin;
    pending_.cursorEnd = end;
}

void TextInputSync::setCommit(const char* text) {
    pending_.text = text == nullptr ? "" : text;
}

void TextInputSync::setDeletion(uint32_t before, uint32_t after) {
    pending_.beforeLength = before;
    pending_.afterLength = after;
}

std::optional<TextInputEdit> TextInputSync::done(uint32_t serial) {
    // Taken out even when dropped, so that a stale edit cannot mix into the next batch.
    TextInputEdit edit = std::exchange(pending_, {});
    // The signed difference survives the counter's wrap: serial 1 after an enable at 0xFFFFFFFF
    // gives 2.
    const auto sinceEnable = static_cast<int32_t>(serial - enableSerial_);
    if (!enabled_ || sinceEnable < 0) {
        return std::nullopt;
    }
    outdated_ = serial != commits_;
    return edit;
}
