// Keymap text of any kind compiled as a keymap from the compositor is.
// Compiling either gives a keymap with its state or leaves neither; a
// compiled keymap answers every keycode with at most 127 bytes of
// well-formed text and a modifier mask of the four known bits, and
// compiling the same text again answers alike.

#include "FuzzCheck.h"
#include "app/TextInputStateCheck.h"
#include "app/XkbKeyboard.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// XKB keycodes are evdev's plus 8; the keys a keymap names lie in 8..255.
constexpr uint32_t firstKeycode = 8;
constexpr uint32_t lastKeycode = 255;

// What the keyboard answers for each key, pressed and released in turn.
std::string answers(XkbKeyboard& keyboard) {
    std::string text;
    for (uint32_t keycode = firstKeycode; keycode <= lastKeycode; ++keycode) {
        const std::string keyText = keyboard.text(keycode);
        fuzzCheck(keyText.size() <= 127, "a key's text is at most 127 bytes");
        // Control characters, NUL among them, are text a key may give.
        std::string withoutNul = keyText;
        std::erase(withoutNul, '\0');
        fuzzCheck(TextInputStateCheck::isCleanUtf8(withoutNul), "a key's text is well-formed");
        text += keyText + ":" + std::to_string(keyboard.keysym(keycode)) +
                (keyboard.repeats(keycode) ? "r" : "") + " ";
        keyboard.updateKey(keycode, true);
        fuzzCheck((keyboard.modifierMask() & ~15u) == 0, "the modifier mask has the four known bits");
        text += std::to_string(keyboard.modifierMask()) + " ";
        keyboard.updateKey(keycode, false);
    }
    return text;
}

// What compiling the text gives.
std::string compiled(const uint8_t* data, size_t size) {
    XkbKeyboard keyboard;
    const bool made = keyboard.compile(reinterpret_cast<const char*>(data), size);
    fuzzCheck(made == keyboard.hasKeymap() && made == keyboard.hasState(),
              "a keymap comes with its state, a refused one leaves neither");
    return made ? answers(keyboard) : "refused";
}

} // namespace

// The system's libxkbcommon leaks parts of some malformed keymaps it refuses
// (a few hundred bytes each, inside the library); a compositor sends a
// keymap once per keyboard, so only leaks of ours are looked for.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libxkbcommon.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The library's complaint about every malformed keymap would drown the
    // fuzzer's own output.
    setenv("XKB_LOG_LEVEL", "critical", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string first = compiled(data, size);
    fuzzCheck(compiled(data, size) == first, "compiling the same text again answers alike");
    return 0;
}
