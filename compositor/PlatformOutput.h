#pragma once

namespace Tesk {

// The presentation target of one window.
class PlatformOutput {
public:
    virtual ~PlatformOutput() = default;
    // Whether a frame may be presented at that steady time in milliseconds;
    // outputs with their own refresh schedule answer by it.
    virtual bool presentationDue(double nowMs) const;
};

} // namespace Tesk
