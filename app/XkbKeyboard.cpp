/*
 * Turns a keymap, given as text, through a file descriptor or as the library's default, into a
 * keyboard state that tells what a key types, its symbol, whether it repeats and which modifiers
 * are active. Building from text or from the default first drops the old keymap and state, and the
 * new pair is kept only when both could be made. Key and mask updates change the state that the
 * queries read; without a state, updates do nothing and queries give empty answers.
 */
#include "app/XkbKeyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// Text that crashes the system's libxkbcommon 1.5 (fixed in later
// releases): a key whose first entry is empty ("{ , [a] }") and an empty
// list given to a key's field ("vmods = []"). No compositor makes such a
// keymap; it is refused before the library sees it. Only the punctuation of
// the text counts, outside comments and strings.
bool crashesKeymapCompiler(std::string_view text) {
    // The last two tokens are enough, with white space left out: "vmods = []" reaches the "]" with
    // "=" and "[" before it and is refused.
    char previous = 0;
    char beforePrevious = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        if (c == '#' || text.substr(at, 2) == "//") {
            at = text.find('\n', at);
            if (at == std::string_view::npos) {
                break;
            }
            continue;
        }
        if (c == '"') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string; the whole string then counts as one 'x'.
            while (++at < text.size() && text[at] != '"') {
                at += text[at] == '\\' ? 1 : 0;
            }
        }
        // strchr also finds the terminating NUL of its list, so a NUL in the text has to be ruled
        // out first.
        const char token = c != '\0' && std::strchr("{,=[]", c) != nullptr ? c : 'x';
        if ((previous == '{' && token == ',') ||
            (beforePrevious == '=' && previous == '[' && token == ']')) {
            return true;
        }
        beforePrevious = previous;
        previous = token;
    }
    return false;
}

} // namespace

void XkbKeyboard::ContextDeleter::operator()(xkb_context* context) const {
    xkb_context_unref(context);
}

void XkbKeyboard::KeymapDeleter::operator()(xkb_keymap* keymap) const {
    xkb_keymap_unref(keymap);
}

void XkbKeyboard::StateDeleter::operator()(xkb_state* state) const {
    xkb_state_unref(state);
}

XkbKeyboard::XkbKeyboard() = default;
XkbKeyboard::~XkbKeyboard() = default;

bool XkbKeyboard::prepareContext() {
    if (!context_) {
        context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    }
    // The old state and keymap go even when no context could be made; the context itself is kept
    // for later compiles.
    state_.reset();
    keymap_.reset();
    return context_ != nullptr;
}

bool XkbKeyboard::adopt(xkb_keymap* keymap) {
    keymap_.reset(keymap);
    if (keymap_) {
        state_.reset(xkb_state_new(keymap_.get()));
    }
    // A null keymap, from a failed compile, ends here too. A keymap without a state is dropped, so
    // that repeats, which looks only at the keymap, agrees with the other queries.
    if (!state_) {
        keymap_.reset();
    }
    return hasState();
}

bool XkbKeyboard::compile(const char* text, std::size_t size) {
    if (!prepareContext() || text == nullptr) {
        return false;
    }
    // The compositor may count the terminating NUL in the size.
    while (size > 0 && text[size - 1] == '\0') {
        --size;
    }
    if (crashesKeymapCompiler(std::string_view(text, size))) {
        return false;
    }
    return adopt(xkb_keymap_new_from_buffer(context_.get(), text, size, XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS));
}

bool XkbKeyboard::compileDefault() {
    return prepareContext() &&
           adopt(xkb_keymap_new_from_names(context_.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

bool XkbKeyboard::compileFromFd(int fd, std::size_t size) {
    // mmap refuses a zero length, so size 0 shares its failure path; the current keymap and state
    // are still untouched at this point.
    void* mapping = size == 0 ? MAP_FAILED : mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
        return false;
    }
    const bool compiled = compile(static_cast<const char*>(mapping), size);
    munmap(mapping, size);
    return compiled;
}

void XkbKeyboard::clear() {
    state_.reset();
    keymap_.reset();
    context_.reset();
}

void XkbKeyboard::updateKey(uint32_t keycode, bool down) {
    if (state_) {
        xkb_state_update_key(state_.get(), keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    }
}

void XkbKeyboard::updateMask(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    if (state_) {
        // The two zeros are the depressed and latched layouts; the group goes in as the locked
        // layout.
        xkb_state_update_mask(state_.get(), depressed, latched, locked, 0, 0, group);
    }
}

std::string XkbKeyboard::text(uint32_t keycode) const {
    if (!state_) {
        return {};
    }
    std::array<char, 128> buffer{};
    const int length = xkb_state_key_get_utf8(state_.get(), keycode, buffer.data(), buffer.size());
    // The length is what the whole text needs without its NUL, so 128 or more means it was cut;
    // the answer is then empty, not partial.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

uint32_t XkbKeyboard::keysym(uint32_t keycode) const {
    return state_ ? xkb_state_key_get_one_sym(state_.get(), keycode) : XKB_KEY_NoSymbol;
}

bool XkbKeyboard::repeats(uint32_t keycode) const {
    return keymap_ && xkb_keymap_key_repeats(keymap_.get(), keycode) != 0;
}

uint32_t XkbKeyboard::modifierMask() const {
    if (!state_) {
        return 0;
    }
    static const std::array<std::pair<const char*, uint32_t>, 4> names = {{
        {XKB_MOD_NAME_SHIFT, Shift},
        {XKB_MOD_NAME_CTRL, Control},
        {XKB_MOD_NAME_ALT, Alt},
        {XKB_MOD_NAME_LOGO, Super},
    }};
    uint32_t mask = 0;
    for (const auto& [name, bit] : names) {
        // The answer is -1 for a modifier the keymap does not have, so only a positive one sets
        // the bit.
        if (xkb_state_mod_name_is_active(state_.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0) {
            mask |= bit;
        }
    }
    return mask;
}

XkbKeyboard::Modifiers XkbKeyboard::modifiers() const {
    if (!state_) {
        return {};
    }
    // The modifiers are given in their three separate parts, but the layout as the single
    // effective one.
    return {xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE)};
}
