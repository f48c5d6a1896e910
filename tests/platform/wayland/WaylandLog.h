#pragma once

#include <string>

namespace TeskTest {

// Records the wayland debug channel (standard output) while it lives.
class WaylandLog {
public:
    WaylandLog();
    ~WaylandLog();
    WaylandLog(const WaylandLog&) = delete;
    WaylandLog& operator=(const WaylandLog&) = delete;

    // Stops recording and returns what was written.
    std::string text();

private:
    bool capturing_ = true;
    std::string text_;
};

} // namespace TeskTest
