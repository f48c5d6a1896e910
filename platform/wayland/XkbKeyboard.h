#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// The seat's keymap and keyboard state, shared by every window: key text,
// which keys repeat, and the modifiers pointer samples carry. Keycodes here
// are XKB's (evdev + 8).
class XkbKeyboard {
public:
    // Modifier mask bits of input samples.
    enum Modifier : uint32_t { Shift = 1, Control = 2, Alt = 4, Super = 8 };
    // The state as a keymap's owner serialises it for its clients.
    struct Modifiers {
        uint32_t depressed = 0;
        uint32_t latched = 0;
        uint32_t locked = 0;
        uint32_t group = 0;
    };

    XkbKeyboard();
    ~XkbKeyboard();
    XkbKeyboard(const XkbKeyboard&) = delete;
    XkbKeyboard& operator=(const XkbKeyboard&) = delete;

    // Compiles size bytes of keymap text (a trailing NUL is allowed, nothing
    // past size is read). On failure neither keymap nor state remains.
    bool compile(const char* text, std::size_t size);
    // Compiles the keymap a file descriptor holds, mapping size bytes.
    bool compileFromFd(int fd, std::size_t size);
    // Compiles libxkbcommon's default rules, model, layout, variant and
    // options (XKB_DEFAULT_* in the environment).
    bool compileDefault();
    void clear();

    bool hasKeymap() const { return keymap_ != nullptr; }
    bool hasState() const { return state_ != nullptr; }
    void updateKey(uint32_t keycode, bool down);
    void updateMask(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    // The UTF-8 text of the key in the current state; empty when longer
    // than 127 bytes rather than cut.
    std::string text(uint32_t keycode) const;
    // The key's one keysym in the current state (0 when it has none or
    // several).
    uint32_t keysym(uint32_t keycode) const;
    bool repeats(uint32_t keycode) const;
    // Shift, Control, Alt (Mod1) and Super (Mod4) as a sample's mask.
    uint32_t modifierMask() const;
    Modifiers modifiers() const;
    // The context of the keymap, null before the first compile; compose
    // tables are made in it.
    xkb_context* context() const { return context_.get(); }

private:
    // A context to compile in, with the previous keymap and state dropped.
    bool prepareContext();
    // Takes the compiled keymap (or null) and makes its state.
    bool adopt(xkb_keymap* keymap);

    struct ContextDeleter {
        void operator()(xkb_context* context) const;
    };
    struct KeymapDeleter {
        void operator()(xkb_keymap* keymap) const;
    };
    struct StateDeleter {
        void operator()(xkb_state* state) const;
    };

    std::unique_ptr<xkb_context, ContextDeleter> context_;
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap_;
    std::unique_ptr<xkb_state, StateDeleter> state_;
};
