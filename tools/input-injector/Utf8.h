#pragma once

#include <string>

namespace TeskTest {

// Code points of UTF-8 text; throws std::invalid_argument for malformed
// input (bad lead or continuation bytes, overlong forms, surrogates).
std::u32string decodeUtf8(const std::string& text);

} // namespace TeskTest
