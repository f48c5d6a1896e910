/*
 * Plays the text field's side of text-input-v3 and records what an input method sends. Enter and
 * leave switch the text input on and off. Preedit, commit and deletion events only fill a pending
 * state, which the done event publishes in one step and then empties. Readers therefore never see
 * half of an update.
 */
#include "tests/support/wayland/InputTextRecorder.h"

#include "text-input-unstable-v3-client-protocol.h"

#include <wayland-client.h>

namespace TeskTest {

InputTextRecorder::InputTextRecorder(wl_display* display, zwp_text_input_manager_v3* manager,
                                     wl_seat* seat)
    : display_(display)
    , textInput_(zwp_text_input_manager_v3_get_text_input(manager, seat)) {
    static const zwp_text_input_v3_listener listener = {
        .enter = &InputTextRecorder::onEnter,
        .leave = &InputTextRecorder::onLeave,
        .preedit_string = &InputTextRecorder::onPreeditString,
        .commit_string = &InputTextRecorder::onCommitString,
        .delete_surrounding_text = &InputTextRecorder::onDeleteSurroundingText,
        .done = &InputTextRecorder::onDone,
    };
    zwp_text_input_v3_add_listener(textInput_, &listener, this);
}

InputTextRecorder::~InputTextRecorder() {
    zwp_text_input_v3_destroy(textInput_);
}

void InputTextRecorder::onEnter(void* data, zwp_text_input_v3*, wl_surface*) {
    static_cast<InputTextRecorder*>(data)->setEnabled(true);
}

void InputTextRecorder::onLeave(void* data, zwp_text_input_v3*, wl_surface*) {
    static_cast<InputTextRecorder*>(data)->setEnabled(false);
}

// Enable and disable are themselves pending requests that take effect with the commit, so the
// commit must come after them.
void InputTextRecorder::setEnabled(bool enabled) {
    if (enabled)
        zwp_text_input_v3_enable(textInput_);
    else
        zwp_text_input_v3_disable(textInput_);
    zwp_text_input_v3_commit(textInput_);
    // Sent from inside dispatch, where nothing flushes until the next wait;
    // the input method waits for this.
    wl_display_flush(display_);
    enabled_ = enabled;
}

void InputTextRecorder::onPreeditString(void* data, zwp_text_input_v3*, const char* text,
                                        int32_t cursorBegin, int32_t cursorEnd) {
    // The protocol allows a null text, which is stored as an empty string because std::string
    // can't be built from null.
    static_cast<InputTextRecorder*>(data)->pending_.preedit = {text ? text : "", cursorBegin,
                                                               cursorEnd};
}

void InputTextRecorder::onCommitString(void* data, zwp_text_input_v3*, const char* text) {
    // Setting the optional marks that a commit happened, so even an empty text adds an entry on
    // done.
    static_cast<InputTextRecorder*>(data)->pending_.commit = text ? text : "";
}

void InputTextRecorder::onDeleteSurroundingText(void* data, zwp_text_input_v3*,
                                                uint32_t beforeLength, uint32_t afterLength) {
    static_cast<InputTextRecorder*>(data)->pending_.deletion = {beforeLength, afterLength};
}

// Deletions and commits go to separate lists, so their order relative to each other isn't kept.
// Deletion of 3 before and 0 after plus commit "x" adds one entry to each list and leaves the
// preedit empty.
void InputTextRecorder::onDone(void* data, zwp_text_input_v3*, uint32_t) {
    auto* self = static_cast<InputTextRecorder*>(data);
    // A done without a preedit event clears the preedit.
    self->preedit_ = self->pending_.preedit;
    if (self->pending_.deletion)
        self->deletions_.push_back(*self->pending_.deletion);
    if (self->pending_.commit)
        self->commits_.push_back(*self->pending_.commit);
    // Without this reset, the next done would record the same commit and deletion again and bring
    // back the old preedit.
    self->pending_ = {};
}

} // namespace TeskTest
