/*
 * Turns pressed keys into composed text with libxkbcommon. The constructor builds a table and then
 * a state from it; feed() advances that state and resets it once a sequence ends, so the next key
 * starts afresh. If either step yields null, feed() leaves the keys to give their own text.
 */
#include "platform/raw/RawCompose.h"

#include <xkbcommon/xkbcommon-compose.h>

#include <array>

namespace Tesk {

void RawCompose::TableDeleter::operator()(xkb_compose_table* composeTable) const {
    xkb_compose_table_unref(composeTable);
}

void RawCompose::StateDeleter::operator()(xkb_compose_state* composeState) const {
    xkb_compose_state_unref(composeState);
}

RawCompose::RawCompose(xkb_context* context, const std::string& locale) {
    if (context == nullptr) {
        return;
    }
    table.reset(xkb_compose_table_new_from_locale(context, locale.c_str(),
                                                  XKB_COMPOSE_COMPILE_NO_FLAGS));
    if (table) {
        state.reset(xkb_compose_state_new(table.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    }
}

std::optional<std::string> RawCompose::feed(std::uint32_t keysym) {
    if (!state) {
        return std::nullopt;
    }
    xkb_compose_state_feed(state.get(), keysym);
    switch (xkb_compose_state_get_status(state.get())) {
    case XKB_COMPOSE_NOTHING:
        return std::nullopt;
    case XKB_COMPOSE_COMPOSING:
        return std::string();
    case XKB_COMPOSE_CANCELLED:
        reset();
        return std::string();
    case XKB_COMPOSE_COMPOSED:
        break;
    }
    std::array<char, 256> buffer{};
    const int length = xkb_compose_state_get_utf8(state.get(), buffer.data(), buffer.size());
    // The text is copied out before the reset, which would discard it.
    reset();
    // The returned length leaves out the closing NUL and may exceed the buffer when the text was
    // cut short, so 255 bytes is the longest result accepted.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::string();
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void RawCompose::reset() {
    if (state) {
        xkb_compose_state_reset(state.get());
    }
}

} // namespace Tesk
