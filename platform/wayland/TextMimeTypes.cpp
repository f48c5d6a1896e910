/*
 * Recognizes and picks text types by one list, whose order is the order of preference.
 */
#include "platform/wayland/TextMimeTypes.h"

#include <algorithm>

const std::vector<std::string>& TextMimeTypes::all() {
    static const std::vector<std::string> types{"text/plain;charset=utf-8", "text/plain",
                                                "UTF8_STRING"};
    return types;
}

bool TextMimeTypes::isText(const char* mimeType) {
    return mimeType != nullptr && std::find(all().begin(), all().end(), mimeType) != all().end();
}

std::optional<std::string> TextMimeTypes::best(const std::vector<std::string>& offered) {
    // Walks its own list, so the sender's order has no say: UTF8_STRING offered before text/plain
    // still gives text/plain.
    for (const auto& type : all()) {
        if (std::find(offered.begin(), offered.end(), type) != offered.end()) {
            return type;
        }
    }
    return std::nullopt;
}
