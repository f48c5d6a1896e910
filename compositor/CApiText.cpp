/*
 * Fills fixed-size C buffers from string views, cutting by bytes: "hello" into a capacity of 4
 * leaves "hel" and the NUL.
 */
#include "compositor/CApiText.h"

#include <algorithm>
#include <cstring>

namespace Tesk {

void copyCText(char* destination, std::size_t capacity, std::string_view text) {
    if (destination == nullptr || capacity == 0) {
        return;
    }
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

} // namespace Tesk
