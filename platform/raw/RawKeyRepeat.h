#pragma once

#include <cstdint>
#include <optional>

namespace Tesk {

// The repeat of the last repeating key pressed, on session time in
// milliseconds: the first 400 ms after the press, then one every 40 ms
// after the previous one ran. A late pump never catches up.
class RawKeyRepeat {
public:
    static constexpr double delayMs = 400.0;
    static constexpr double intervalMs = 40.0;

    // A repeating key went down: it replaces any running repeat.
    void start(std::uint32_t key, double nowMs);
    // A key went up: the repeat ends when it is the repeated key.
    void release(std::uint32_t key);
    void stop() { repeatKey = 0; }

    std::uint32_t key() const { return repeatKey; }
    // When the next repeat is due; none while no key repeats.
    std::optional<double> deadline() const;
    // The key to repeat now, when one is due; the next then falls 40 ms
    // after now.
    std::optional<std::uint32_t> take(double nowMs);

private:
    std::uint32_t repeatKey = 0;
    double nextMs = 0.0;
};

} // namespace Tesk
