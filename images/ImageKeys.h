#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vorel {

// A caller's key as a store key: "/ram/" in front unless it begins so.
std::string normalizeKey(std::string_view key);

// Hands a text back through a caller's buffer, cut to fit and NUL-terminated;
// a null buffer or a length of 0 receives nothing.
void writeCString(char* buffer, std::size_t length, std::string_view text);

} // namespace Vorel
