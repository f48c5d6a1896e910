#pragma once

#include "tests/support/wayland/ChannelLog.h"

namespace TeskTest {

// Records the wayland debug channel (standard output) while it lives.
class WaylandLog : public ChannelLog {
public:
    WaylandLog()
        : ChannelLog("wayland") {}
};

} // namespace TeskTest
