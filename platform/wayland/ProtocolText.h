#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A text sent to the compositor travels inside one message, which
// libwayland limits to 4096 bytes; a longer one breaks the connection and
// with it every window. Texts are therefore cut to a length that leaves
// room for the rest of any message.
class ProtocolText {
public:
    static constexpr std::size_t maxBytes = 2048;

    // At most maxBytes of text, ending on a UTF-8 character boundary.
    static std::string_view fit(std::string_view text);
    // The text as a request carries it; a cut is reported on standard error
    // with what the text is (a "title", say).
    static std::string forRequest(std::string_view text, std::string_view what);
};
