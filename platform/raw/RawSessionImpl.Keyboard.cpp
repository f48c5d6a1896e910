/*
 * Stamps key events with the steady clock and feeds them to the shared key state, asks the kernel
 * for VT switches, and drops held keys session-wide and on each device.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/SteadyClock.h"

#include <sys/ioctl.h>

namespace Tesk {

void RawSession::Impl::key(Device& device, std::uint32_t code, bool pressed, std::uint32_t timeMs) {
    keys.key(device.pressedKeys, code, pressed, timeMs, Vorel::steadyNowMs());
}

void RawSession::Impl::switchVt(int vt) {
    // A switch the kernel refuses simply does not happen.
    ioctl(ttyFd, VT_ACTIVATE, vt);
}

void RawSession::Impl::releaseKeys() {
    keys.releaseAll(Vorel::steadyNowMs());
    for (auto& [handle, device] : deviceTable) {
        device.pressedKeys.clear();
    }
}

} // namespace Tesk
