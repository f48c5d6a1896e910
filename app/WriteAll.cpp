#include "app/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace Tesk {

bool writeAll(int descriptor, std::string_view text, const WriteCall& writeCall) {
    while (!text.empty()) {
        const ssize_t written = writeCall(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace Tesk
