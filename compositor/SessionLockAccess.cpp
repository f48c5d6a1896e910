/*
 * Passes lock queries and unlock requests on to the Wayland session's lock; without a session the
 * state reads "unlocked" and an unlock gives false.
 */
#include "compositor/SessionLockAccess.h"

#include "compositor/Compositor.h"
#include "platform/wayland/WaylandSession.h"

#include <memory>

namespace Tesk {

std::string sessionLockState(const Compositor& compositor) {
    const std::shared_ptr<WaylandSession> session = compositor.waylandSession();
    return session ? session->sessionLock().state() : "unlocked";
}

bool unlockSession(const Compositor& compositor) {
    const std::shared_ptr<WaylandSession> session = compositor.waylandSession();
    return session && session->sessionLock().unlock(session->globals().display);
}

} // namespace Tesk
