#pragma once

#include <cstdint>
#include <optional>

// The repeat of one held key at the compositor's rate and delay, on a clock
// of steady nanoseconds the caller passes in. Repeats are timed from the
// deadline, not from when the previous one ran, so a late main loop
// catches up, but never by more than maxBurst repeats at once: far behind,
// the deadline starts over from now.
class KeyRepeat {
public:
    static constexpr int maxBurst = 32;
    static constexpr int64_t minIntervalNs = 1000000;

    // Keys per second (0 or less: no repeat, and a running one stops) and
    // the delay before the first repeat in milliseconds.
    void setInfo(int32_t rate, int32_t delay);
    int32_t rate() const { return rate_; }
    int32_t delay() const { return delay_; }

    // A key went down: it repeats from delay after now, when the keymap says
    // it repeats; a key that does not ends any repeat. Nothing changes while
    // the rate is 0.
    void press(uint32_t key, bool keyRepeats, int64_t nowNs);
    // A key went up: the repeat ends when it is the repeated key.
    void release(uint32_t key);
    void stop();

    bool active() const { return active_; }
    uint32_t key() const { return key_; }
    // When the next repeat is due; none while idle.
    std::optional<int64_t> deadline() const;
    // How many repeats are due at nowNs (at most maxBurst); the deadline
    // moves past them.
    int take(int64_t nowNs);
    // The time between repeats: 1000 / rate whole milliseconds, at least 1.
    int64_t intervalNs() const;

private:
    int32_t rate_ = 0;
    int32_t delay_ = 0;
    bool active_ = false;
    uint32_t key_ = 0;
    int64_t deadline_ = 0;
};
