#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace Tesk {

using WriteCall = std::function<ssize_t(int descriptor, const void* data, std::size_t size)>;

// Writes the whole text to the descriptor: a write interrupted by a signal is
// repeated and a partial write goes on with the rest. False when a write
// fails otherwise or writes nothing. The write call is replaceable for tests.
bool writeAll(int descriptor, std::string_view text, const WriteCall& writeCall = ::write);

} // namespace Tesk
