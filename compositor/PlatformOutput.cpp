/*
 * Gives outputs their default behaviour: most hooks do nothing, setCursor() reports false, and
 * setTextInput() only checks the state.
 */
#include "compositor/PlatformOutput.h"

#include "platform/wayland/TextInputStateCheck.h"

#include <utility>

namespace Tesk {

void PlatformOutput::presented(double) {}

void PlatformOutput::beforeDestroy() {}

// Ignores the time, so without an override a frame is due whenever the output is ready.
bool PlatformOutput::presentationDue(double) const {
    return ready();
}

void PlatformOutput::setCallbacks(OutputCallbacks replacement) {
    callbacks = std::move(replacement);
}

bool PlatformOutput::setCursor(const std::string&) {
    return false;
}

void PlatformOutput::setPointerEvents(bool) {}

void PlatformOutput::setKeyboardInteractivity(std::uint32_t) {}

bool PlatformOutput::setTextInput(TextInputState state, bool) {
    return prepareTextInputState(state);
}

} // namespace Tesk
