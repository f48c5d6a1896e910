#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_compose_state;
struct xkb_compose_table;
struct xkb_context;

namespace Tesk {

// Dead keys and compose sequences of the user's locale, one state for the
// whole session. Without a table for the locale nothing composes.
class RawCompose {
public:
    RawCompose() = default;
    // The locale's table in the context; no state when it has none.
    RawCompose(xkb_context* context, const std::string& locale);

    bool available() const { return state != nullptr; }
    // Feeds a pressed key's keysym. None: the key is no part of a sequence
    // and gives its own text. Otherwise the text it gives (empty while a
    // sequence goes on, when one is cancelled or composes nothing usable).
    std::optional<std::string> feed(std::uint32_t keysym);
    void reset();

private:
    struct TableDeleter {
        void operator()(xkb_compose_table* table) const;
    };
    struct StateDeleter {
        void operator()(xkb_compose_state* state) const;
    };

    std::unique_ptr<xkb_compose_table, TableDeleter> table;
    std::unique_ptr<xkb_compose_state, StateDeleter> state;
};

} // namespace Tesk
