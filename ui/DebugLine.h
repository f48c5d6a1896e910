#pragma once

#include "app/Debug.h"

#include <ostream>

namespace Vorel {

// Writes one line to the channel's stream only when the channel is on, so
// that nothing is formatted for a line nobody reads.
template <typename Write>
void debugLine(Debug::Channel channel, Write&& write) {
    if (Debug::is_channel_enabled(channel)) {
        std::ostream& out = Debug::stream(channel);
        write(out);
        out << std::endl;
    }
}

} // namespace Vorel
