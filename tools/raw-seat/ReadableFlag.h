#pragma once

namespace TeskRawSeat {

// A descriptor that polls readable while the flag is raised (an eventfd),
// as a kernel descriptor does while data waits.
class ReadableFlag {
public:
    ReadableFlag();
    ~ReadableFlag();
    ReadableFlag(const ReadableFlag&) = delete;
    ReadableFlag& operator=(const ReadableFlag&) = delete;

    int descriptor() const { return descriptor_; }
    void raise();
    void lower();

private:
    int descriptor_ = -1;
};

} // namespace TeskRawSeat
