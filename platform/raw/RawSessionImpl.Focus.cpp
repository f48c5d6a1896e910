/*
 * Moves the keyboard focus among the live outputs, with takesKeyboard() as the condition for
 * receiving it.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/SteadyClock.h"
#include "platform/raw/RawOutput.h"

#include <algorithm>

namespace Tesk {

void RawSession::Impl::focus(const std::shared_ptr<Output>& output) {
    // Null passes this test, so focus(nullptr) takes the focus away, while an output that cannot
    // take the keyboard leaves the present focus as it is.
    if (output && !output->takesKeyboard()) {
        return;
    }
    keys.moveFocus(output, Vorel::steadyNowMs());
}

std::shared_ptr<RawSession::Impl::Output> RawSession::Impl::keyboardTarget() const {
    const auto existing = live();
    const auto target = std::find_if(existing.begin(), existing.end(),
                                     [](const auto& output) { return output->takesKeyboard(); });
    return target == existing.end() ? nullptr : *target;
}

bool RawSession::Impl::focusRequest(const std::shared_ptr<PlatformOutput>& requested) {
    const auto existing = live();
    const auto found = std::find(existing.begin(), existing.end(), requested);
    // Checked here as well because focus() refuses silently, and the caller has to hear about it.
    if (found == existing.end() || !(*found)->takesKeyboard()) {
        return false;
    }
    focus(*found);
    return true;
}

bool RawSession::Impl::holdsFocus(const Output& output) const {
    return keys.holdsFocus(output);
}

} // namespace Tesk
