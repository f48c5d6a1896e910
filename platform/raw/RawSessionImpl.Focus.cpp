#include "platform/raw/RawSessionImpl.h"

#include "platform/raw/RawOutput.h"

#include <algorithm>

namespace Tesk {

void RawSession::Impl::focus(const std::shared_ptr<Output>& output) {
    const std::shared_ptr<Output> previous = keyboardFocus.lock();
    if (previous == output) {
        return;
    }
    keyboardFocus = output;
    if (previous && previous->bundle().focus) {
        previous->bundle().focus(false);
    }
    if (output && output->bundle().focus) {
        output->bundle().focus(true);
    }
}

std::shared_ptr<RawSession::Impl::Output> RawSession::Impl::keyboardTarget() const {
    const auto existing = live();
    const auto target = std::find_if(existing.begin(), existing.end(), [](const auto& output) {
        return output->ready() && output->keyboardInteractivity_ != 0;
    });
    return target == existing.end() ? nullptr : *target;
}

bool RawSession::Impl::focusRequest(const std::shared_ptr<PlatformOutput>& requested) {
    const auto existing = live();
    const auto found = std::find(existing.begin(), existing.end(), requested);
    if (found == existing.end() || !(*found)->ready() || (*found)->keyboardInteractivity_ == 0) {
        return false;
    }
    focus(*found);
    return true;
}

bool RawSession::Impl::holdsFocus(const Output& output) const {
    return keyboardFocus.lock().get() == &output;
}

} // namespace Tesk
