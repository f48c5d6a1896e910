#pragma once

#include <string_view>

namespace Vorel {

// The text without leading and trailing whitespace (the C isspace class).
std::string_view trim(std::string_view text);

} // namespace Vorel
