#pragma once

#include "tools/test-compositor/control/CompositorAnswer.h"

#include <cstdint>
#include <string>

namespace TeskTest {

// A connection to the test compositor's control socket (the command
// language is in tools/test-compositor/README.md).
class CompositorControl {
public:
    // Connects to the socket at path; throws std::runtime_error.
    explicit CompositorControl(const std::string& path);
    ~CompositorControl();
    CompositorControl(const CompositorControl&) = delete;
    CompositorControl& operator=(const CompositorControl&) = delete;

    // Sends one command and returns its answer, ok or not. Throws
    // std::runtime_error when the connection fails or no answer comes.
    CompositorAnswer ask(const std::string& command);
    // The same, but an error answer throws std::runtime_error naming the
    // command.
    CompositorAnswer run(const std::string& command);
    // "wait MS CONDITION": true once the condition holds, false on timeout.
    bool waitFor(const std::string& condition, int timeoutMs = defaultWaitMs);
    // 0xRRGGBB of one pixel of an output (its buffer pixels).
    uint32_t pixel(int x, int y, const std::string& output = {});

    // A text as one command word: quoted, with \" \\ and \n escapes.
    static std::string quote(const std::string& text);

    static constexpr int defaultWaitMs = 30000;

private:
    CompositorAnswer exchange(const std::string& command, int answerLimitMs);
    std::string readLine(int timeoutMs);

    int fd_ = -1;
    std::string buffered_;
};

} // namespace TeskTest
