#pragma once

#include <string>

namespace TeskTest {

// Turns on the given debug channels (a --verbose list) and records standard
// output, where they write, while it lives.
class ChannelLog {
public:
    explicit ChannelLog(const std::string& channels);
    ~ChannelLog();
    ChannelLog(const ChannelLog&) = delete;
    ChannelLog& operator=(const ChannelLog&) = delete;

    // Stops recording and returns what was written.
    std::string text();

private:
    bool capturing_ = true;
    std::string text_;
};

} // namespace TeskTest
