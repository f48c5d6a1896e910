/*
 * Narrows a view from both ends without copying, so the result points into the caller's text;
 * all-blank text gives an empty view.
 */
#include "app/Trim.h"

#include <cctype>

namespace Vorel {

namespace {

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace Vorel
