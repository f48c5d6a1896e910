#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct zwp_input_method_v2;

namespace TeskTest {

class InjectorConnection;

// The seat's input method: sends preedit and commit strings to the text
// input that has focus. The compositor accepts them only while a text input
// is enabled (the method is "active"), so each request first waits for that.
class InputMethod {
public:
    InputMethod(InjectorConnection& connection, std::chrono::milliseconds activationTimeout);
    ~InputMethod();
    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;

    // Cursor positions are byte offsets into text; -1 for both hides the
    // cursor. Throws std::runtime_error when no text input becomes active.
    void preedit(const std::string& text, int32_t cursorBegin, int32_t cursorEnd);
    void commit(const std::string& text);
    void deleteSurrounding(uint32_t beforeLength, uint32_t afterLength);

private:
    static void onActivate(void*, zwp_input_method_v2*);
    static void onDeactivate(void*, zwp_input_method_v2*);
    static void onSurroundingText(void*, zwp_input_method_v2*, const char*, uint32_t, uint32_t);
    static void onTextChangeCause(void*, zwp_input_method_v2*, uint32_t);
    static void onContentType(void*, zwp_input_method_v2*, uint32_t, uint32_t);
    static void onDone(void*, zwp_input_method_v2*);
    static void onUnavailable(void*, zwp_input_method_v2*);
    void waitUntilActive();
    void commitState();

    InjectorConnection& connection_;
    std::chrono::milliseconds activationTimeout_;
    zwp_input_method_v2* method_;
    bool pendingActive_ = false;
    bool active_ = false;
    bool unavailable_ = false;
    // The commit request must carry the number of done events seen so far.
    uint32_t doneCount_ = 0;
};

} // namespace TeskTest
