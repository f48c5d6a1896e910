#pragma once

#include <cstddef>
#include <string>

namespace Module {

// Bytes of clipboard text one read takes, its NUL included.
inline constexpr std::size_t clipboardReadCapacity = 1024u * 1024u;

// The text a read of `length` bytes into a buffer of `capacity` bytes gave.
// A read that filled the buffer may have cut the last character: its
// incomplete UTF-8 sequence is dropped, so the script gets whole characters.
std::string clipboardTextFrom(const char* buffer, std::size_t length, std::size_t capacity);

} // namespace Module
