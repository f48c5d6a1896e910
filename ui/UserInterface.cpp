#include "ui/UserInterface.h"

namespace Vorel {

namespace {
// The combined state hash of a UI without elements.
constexpr uint64_t emptyStateHash = 14695981039346656037ull;
} // namespace

UserInterface::UserInterface(Point outputSize)
    : outputSize(outputSize) {}

void UserInterface::setOutputSize(Point size) {
    outputSize = size;
}

void UserInterface::setUiScaling(Point size, UiScaleMode mode) {
    designSize = size;
    scaleMode = mode;
}

uint64_t UserInterface::prepareAndComputeCombinedHash(double frameTime) {
    animationNeedsFrame = false;
    scrollNeedsFrame = false;
    time = frameTime;
    return emptyStateHash;
}

void UserInterface::drawPrepared(VulkanRenderer&) {}

void UserInterface::cancelInput(const std::string& reason, int32_t elementId, const void* owner) {
    input.cancel(*this, reason, elementId, owner);
}

} // namespace Vorel
