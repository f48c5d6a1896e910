#pragma once

#include <thread>

namespace vkr {

// Loads Fontconfig's configuration and font list on a thread of its own
// ("font-lookup") once begun, so that the first text resolved by name finds
// it loaded (or waits only for the rest of the load). Nothing is loaded
// until a window can need text. Main thread only.
class FontLookupStart {
public:
    FontLookupStart() = default;
    // Waits for a load under way; the wait is bounded by Fontconfig's reading
    // of its configuration and cache files.
    ~FontLookupStart();
    FontLookupStart(const FontLookupStart&) = delete;
    FontLookupStart& operator=(const FontLookupStart&) = delete;

    // Starts the load, once.
    void begin();

private:
    std::thread loader_;
    bool begun_ = false;
};

} // namespace vkr
