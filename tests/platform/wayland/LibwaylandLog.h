#pragma once

#include <string>

namespace TeskTest {

// Records what libwayland logs on the client side (a protocol error the
// compositor sent among it) while it lives; afterwards libwayland prints to
// standard error again, as it does by default. One at a time.
class LibwaylandLog {
public:
    LibwaylandLog();
    ~LibwaylandLog();
    LibwaylandLog(const LibwaylandLog&) = delete;
    LibwaylandLog& operator=(const LibwaylandLog&) = delete;

    std::string text() const;
};

} // namespace TeskTest
