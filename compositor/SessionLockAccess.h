#pragma once

#include <string>

namespace Tesk {

class Compositor;

// The process's session lock as the compositor's Wayland session holds it.
// Main thread; the session is kept alive for the call.

// "unlocked", "locking", "locked" or "finished".
std::string sessionLockState(const Compositor& compositor);
// Ends a lock the Wayland compositor confirmed and makes one round trip;
// false when no lock was confirmed (nothing is sent) or the round trip failed.
bool unlockSession(const Compositor& compositor);

} // namespace Tesk
