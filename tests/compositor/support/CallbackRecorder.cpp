/*
 * Turns calls of the C callbacks into text lines that tests compare as a list. The table entries
 * are lambdas without captures, as C function pointers require, and find their recorder through
 * the opaque pointer registered with them. All lines pass through write, which then runs `during`,
 * so a test can act from inside a callback. The recorder must therefore keep its address and
 * outlive its registration.
 */
#include "CallbackRecorder.h"

#include <utility>

namespace TeskTest {

namespace {

// The cast is unchecked: opaque has to be the `this` that was stored when the callbacks were set
// up.
CallbackRecorder& recorder(void* opaque) {
    return *static_cast<CallbackRecorder*>(opaque);
}

// Joins the parts with single spaces. An empty part after the first still gets its space, so
// {"text", "1", ""} gives "text 1 " and an empty text stays visible in the comparison.
std::string words(std::initializer_list<std::string> parts) {
    std::string line;
    for (const std::string& part : parts) {
        line += (line.empty() ? "" : " ") + part;
    }
    return line;
}

void keyLine(void* opaque, const char* event, uint32_t window, uint32_t key, uint32_t time) {
    recorder(opaque).write(
        words({event, std::to_string(window), std::to_string(key), std::to_string(time)}));
}

} // namespace

TeskCompositorCallbacks CallbackRecorder::compositorTable() {
    TeskCompositorCallbacks table{};
    table.opaque = this;
    table.windowClosed = [](void* opaque, uint32_t window) {
        recorder(opaque).write("closed " + std::to_string(window));
    };
    table.keyDown = [](void* opaque, uint32_t window, uint32_t key, uint32_t time) {
        keyLine(opaque, "down", window, key, time);
    };
    table.keyUp = [](void* opaque, uint32_t window, uint32_t key, uint32_t time) {
        keyLine(opaque, "up", window, key, time);
    };
    table.keyRepeat = [](void* opaque, uint32_t window, uint32_t key, uint32_t time) {
        keyLine(opaque, "repeat", window, key, time);
    };
    // The text becomes a std::string inside words, so it must not be null.
    table.textInput = [](void* opaque, uint32_t window, const char* text) {
        recorder(opaque).write(words({"text", std::to_string(window), text}));
    };
    table.textRepeat = [](void* opaque, uint32_t window, const char* text) {
        recorder(opaque).write(words({"text-repeat", std::to_string(window), text}));
    };
    table.keyModifiers = [](void* opaque, uint32_t window, uint32_t depressed, uint32_t latched,
                            uint32_t locked, uint32_t group) {
        recorder(opaque).write(
            words({"modifiers", std::to_string(window), std::to_string(depressed),
                   std::to_string(latched), std::to_string(locked), std::to_string(group)}));
    };
    return table;
}

TeskRawCallbacks CallbackRecorder::rawTable() {
    TeskRawCallbacks table{};
    table.opaque = this;
    table.windowFocusChanged = [](void* opaque, uint32_t window, bool focused) {
        recorder(opaque).write(words({"focus", std::to_string(window), focused ? "1" : "0"}));
    };
    table.windowOutputStateChanged = [](void* opaque, uint32_t window, bool active) {
        recorder(opaque).write(words({"output", std::to_string(window), active ? "1" : "0"}));
    };
    table.displaysChanged = [](void* opaque) { recorder(opaque).write("displays"); };
    return table;
}

void CallbackRecorder::registerAll() {
    const TeskCompositorCallbacks compositor = compositorTable();
    const TeskRawCallbacks raw = rawTable();
    tesk_set_compositor_callbacks(&compositor);
    tesk_set_raw_callbacks(&raw);
    tesk_set_text_input_callback(
        [](void* opaque, uint32_t window, const TeskTextInputEdit* edit) {
            recorder(opaque).write(
                words({"edit", std::to_string(window), edit->text, edit->preedit,
                       std::to_string(edit->cursorBegin), std::to_string(edit->cursorEnd),
                       std::to_string(edit->beforeLength), std::to_string(edit->afterLength),
                       std::to_string(edit->inputId)}));
        },
        this);
    tesk_set_drag_callback(
        [](void* opaque, const TeskDragEvent* event) {
            CallbackRecorder& self = recorder(opaque);
            // Stored before the line is written, so that `during` already finds the drag in
            // `drags`. With a dataSize of 0 the range is empty and so is the copy.
            self.drags.push_back(
                {*event, event->phase,
                 std::vector<uint8_t>(event->data, event->data + event->dataSize)});
            self.write(words({"drag", std::to_string(event->windowId), event->phase,
                              std::to_string(event->elementId), event->mimeType}));
        },
        this);
}

// The line is added first, so `during` can read it as lines.back(). If `during` causes another
// callback, write is entered again and runs `during` again; a test's function therefore needs a
// condition that ends this, such as acting on one particular line.
void CallbackRecorder::write(std::string line) {
    lines.push_back(std::move(line));
    if (during) {
        during();
    }
}

// Moves the lines out and leaves an empty list, so the next take returns just what was written in
// between.
std::vector<std::string> CallbackRecorder::take() {
    return std::exchange(lines, {});
}

} // namespace TeskTest
