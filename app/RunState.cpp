#include "app/RunState.h"

#include <array>

namespace Tesk {

namespace {

constexpr int32_t running = 3;
// The swap is its own inverse, so one table serves both directions.
constexpr std::array<int32_t, 8> swapQuitAndRestart{0, 1, 2, 3, 4, 5, 7, 6};

int32_t mapRunState(int32_t state) {
    const auto index = static_cast<uint32_t>(state);
    return index < swapQuitAndRestart.size() ? swapQuitAndRestart[index] : running;
}

} // namespace

int32_t publicToInternalRunState(int32_t publicState) {
    return mapRunState(publicState);
}

int32_t internalToPublicRunState(int32_t internalState) {
    return mapRunState(internalState);
}

} // namespace Tesk
