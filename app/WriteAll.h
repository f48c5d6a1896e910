#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace Tesk {

using WriteCall = std::function<ssize_t(int descriptor, const void* data, std::size_t size)>;
// How long a full descriptor may still be waited for, in milliseconds: -1
// without limit, 0 or less to give up.
using WaitLimit = std::function<int()>;

// Writes the whole text to the descriptor: a write interrupted by a signal is
// repeated, a partial write goes on with the rest, and a non-blocking
// descriptor that is full is waited for until it takes more, for as long as
// the wait limit allows (none: without limit). False when a write fails
// otherwise, writes nothing, or the wait limit runs out. The write call is
// replaceable for tests.
bool writeAll(int descriptor, std::string_view text, const WriteCall& writeCall = ::write,
              const WaitLimit& waitLimit = {});

} // namespace Tesk
