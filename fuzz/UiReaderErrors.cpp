/*
 * Recognises reader errors by their full text, compared with a fixed table; a message that differs
 * in a single character is not accepted.
 */
#include "UiReaderErrors.h"

namespace {

const std::string readerErrors[] = {
    "AABB: Expected {min,max}, {centre,size}, or {center,size}",
    "scroll must be a boolean or options object",
    "scroll.axis must be x, y or both",
    "scroll thresholds must be finite and positive",
    "input.buttons must be an array",
    "dragAxis must be any, x or y",
    "invalid input thresholds",
};

} // namespace

bool isUiReaderError(const std::string& text) {
    // Matched by its beginning only, so whatever follows the colon and space is accepted.
    if (text.starts_with("unknown input button: ")) {
        return true;
    }
    for (const std::string& error : readerErrors) {
        if (text == error) {
            return true;
        }
    }
    return false;
}
