#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace Tesk {

using WriteCall = std::function<ssize_t(int descriptor, const void* data, std::size_t size)>;

// Writes the whole text to the descriptor: a write interrupted by a signal is
// repeated, a partial write goes on with the rest, and a non-blocking
// descriptor that is full is waited for until it takes more. False when a
// write fails otherwise or writes nothing. The write call is replaceable for
// tests.
bool writeAll(int descriptor, std::string_view text, const WriteCall& writeCall = ::write);

} // namespace Tesk
