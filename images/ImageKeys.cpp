/*
 * Maps callers' keys to store keys and copies text into fixed buffers.
 */
#include "images/ImageKeys.h"

#include <algorithm>
#include <cstring>

namespace Vorel {

namespace {
constexpr std::string_view storePrefix = "/ram/";
}

std::string normalizeKey(std::string_view key) {
    // "a" becomes "/ram/a", while "/ram/a" stays as it is.
    if (key.substr(0, storePrefix.size()) == storePrefix)
        return std::string(key);
    return std::string(storePrefix).append(key);
}

void writeCString(char* buffer, std::size_t length, std::string_view text) {
    if (!buffer || length == 0)
        return;
    // One byte is kept for the terminator: length 4 cuts "abcdef" to "abc".
    const std::size_t count = std::min(text.size(), length - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

} // namespace Vorel
