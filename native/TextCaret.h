#pragma once

#include "app/Point.h"

#include <cstddef>
#include <functional>
#include <string_view>

// Caret positions of a text as the text C functions count them.
namespace Vorel::TextCaret {

// Characters of UTF-8 bytes: a lead byte starts a sequence of 2, 3 or 4
// bytes that ends early after the first byte that is no continuation byte
// (which it takes) or at the end; any other byte is one character.
std::size_t countCharacters(std::string_view utf8);

// The caret index from 0 to `characters` whose position (given by
// `caretAt`) is nearest to the point, vertical distance weighing twice the
// horizontal; the first index wins a tie, and 0 when no score is finite.
std::size_t nearestIndex(std::size_t characters, const std::function<Point(std::size_t)>& caretAt,
                         Point point);

} // namespace Vorel::TextCaret
