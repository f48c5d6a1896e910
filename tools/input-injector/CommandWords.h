#pragma once

#include <string>
#include <vector>

namespace TeskTest {

// Splits a command line at blanks. A word in double quotes may hold blanks
// and the escapes \" \\ \n \t; "" is an empty word. Throws
// std::invalid_argument for an unterminated quote or an unknown escape.
std::vector<std::string> splitCommandWords(const std::string& line);

} // namespace TeskTest
