#pragma once

#include "tools/raw-seat/RequestLog.h"

#include <linux/vt.h>
#include <sys/types.h>

#include <array>
#include <optional>
#include <string>

namespace TeskRawSeat {

// The fake consoles /dev/tty1 to /dev/tty12 (tty0 stands for the active one)
// and the kernel's VT_PROCESS switching between them. Guarded by the seat's
// lock.
class VirtualTerminals {
public:
    static constexpr int count = 12;

    struct Terminal {
        vt_mode mode{};  // VT_AUTO until a VT_SETMODE
        pid_t owner = 0; // the process that set VT_PROCESS, to be signalled
        int display = 0; // KD_TEXT
        int keyboard = 3; // K_UNICODE
    };

    // One console request on /dev/tty<number>; 0 or a negated errno value,
    // as the kernel answers it. Logged.
    int request(int number, unsigned long request, void* argument, RequestLog& log);
    // A switch to another VT, as VT_ACTIVATE asks for it: a VT in
    // VT_PROCESS mode is first asked with its release signal.
    int activate(int target);

    int active() const { return active_; }
    std::optional<int> pendingSwitch() const { return pending_; }
    const Terminal& terminal(int number) const;
    // The state as lines of the control protocol's "state" answer.
    std::string describe() const;

private:
    int answer(int number, unsigned long request, void* argument);
    int setMode(Terminal& terminal, const vt_mode& mode);
    int releaseDisplay(int number, unsigned long value);
    void completeSwitch(int target);
    Terminal& resolve(int number);

    std::array<Terminal, count + 1> terminals_{}; // index 0 unused
    int active_ = 1;
    std::optional<int> pending_;
};

} // namespace TeskRawSeat
