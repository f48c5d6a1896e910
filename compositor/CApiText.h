#pragma once

#include <cstddef>
#include <string_view>

namespace Tesk {

// Copies at most capacity - 1 bytes of the text and a NUL; nothing for a
// null destination or a capacity of 0.
void copyCText(char* destination, std::size_t capacity, std::string_view text);

} // namespace Tesk
