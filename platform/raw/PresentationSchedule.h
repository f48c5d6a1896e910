#pragma once

#include <cstdint>

namespace Tesk {

// When a raw output may show its next frame: one frame per period of its
// mode, in the phase of its first frame. Missed periods are skipped, never
// made up. Times are steady milliseconds.
class PresentationSchedule {
public:
    // True before the first frame, and from the next presentation time on.
    bool due(double nowMs) const;
    // A frame went out at `nowMs` on a mode of that refresh (millihertz).
    void presented(double nowMs, std::int32_t refreshMilliHz);

private:
    bool started_ = false;
    double nextMs_ = 0.0;
};

} // namespace Tesk
