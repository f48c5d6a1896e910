/*
 * Times one key's repeats: press sets a deadline, and take counts what is due and moves it on.
 */
#include "platform/wayland/KeyRepeat.h"

#include <algorithm>

void KeyRepeat::setInfo(int32_t rate, int32_t delay) {
    rate_ = rate;
    delay_ = delay;
    if (rate <= 0) {
        stop();
    }
}

void KeyRepeat::press(uint32_t key, bool keyRepeats, int64_t nowNs) {
    if (rate_ <= 0) {
        return;
    }
    if (!keyRepeats) {
        stop();
        return;
    }
    key_ = key;
    active_ = true;
    // A delay of 600 puts the deadline 600,000,000 ns after now; a negative one counts as 0.
    deadline_ = nowNs + int64_t{std::max(delay_, 0)} * 1000000;
}

void KeyRepeat::release(uint32_t key) {
    if (active_ && key == key_) {
        stop();
    }
}

void KeyRepeat::stop() {
    active_ = false;
    key_ = 0;
}

std::optional<int64_t> KeyRepeat::deadline() const {
    if (!active_ || rate_ <= 0) {
        return std::nullopt;
    }
    return deadline_;
}

int64_t KeyRepeat::intervalNs() const {
    // Rate 30 gives 33 ms. Rate 2000 divides to 0 and is raised to 1 ms, which also keeps take
    // from dividing by zero.
    return rate_ <= 0 ? 0 : std::max(int64_t{1000 / rate_} * 1000000, minIntervalNs);
}

int KeyRepeat::take(int64_t nowNs) {
    if (!active_ || rate_ <= 0 || nowNs < deadline_) {
        return 0;
    }
    const int64_t interval = intervalNs();
    // With the deadline at 100 ms, interval 33 and now 170, three are due and the deadline moves
    // to 199.
    const int64_t due = (nowNs - deadline_) / interval + 1;
    const int count = static_cast<int>(std::min<int64_t>(due, maxBurst));
    deadline_ += count * interval;
    if (deadline_ <= nowNs) {
        deadline_ = nowNs + interval;
    }
    return count;
}
