#pragma once

#include "compositor/RawBackOff.h"
#include "renderer/RendererResult.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tesk {

// Lock windows whose first frame has not been shown. A session locked
// behind a lock surface that never maps shows the user only black, so its
// first frame is retried with the presentation back-off (100 ms doubling
// to 1 s) and given up after a bounded number of failed presents, or at
// once after a fatal one; whoever waits for the frame hears why.
class LockFirstFrames {
public:
    // An empty reason: the frame was shown.
    using Outcome = std::function<void(const std::string& reason)>;
    // With the back-off, about 4.5 s from the first present to the last.
    static constexpr int presentsAllowed = 8;

    void watch(std::uint32_t id);
    // No present of the window now: its back-off runs, or it was given up.
    bool holdsBack(std::uint32_t id, double nowMs) const;
    // The windows whose first frame may be tried now.
    std::vector<std::uint32_t> due(double nowMs) const;
    // Takes the result of one present of the window; once that shows the
    // frame or gives the window up, whoever waits is told.
    void record(std::uint32_t id, const Vorel::RendererResult& result, double nowMs);
    // Tells `outcome` once the window's first frame is settled; at once for
    // a window not watched (its frame was shown) or already given up.
    void await(std::uint32_t id, Outcome outcome);
    // The window is gone: whoever still waits hears so.
    void forget(std::uint32_t id);
    void clear();

private:
    struct Watch {
        int failedPresents = 0;
        std::string givenUpReason;
        std::vector<Outcome> waiting;
    };

    // Takes the reason by value: an outcome may destroy the window, and
    // the watch with it.
    void settle(std::uint32_t id, std::string reason);

    std::unordered_map<std::uint32_t, Watch> watches;
    RawBackOff backOff;
};

} // namespace Tesk
