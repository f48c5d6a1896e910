#pragma once

#include <cstdint>
#include <string>

class WaylandClient;
struct ext_session_lock_surface_v1;

// The session-lock role of a client: one lock surface on one output, under
// the session's one lock.
class LockSurfaceRole {
public:
    // True only when the surface was configured with a positive size by the
    // end of the call.
    static bool initialize(WaylandClient& client, const std::string& display);

private:
    static bool selectOutput(WaylandClient& client, const std::string& display);
    static bool joinLock(WaylandClient& client);
    static void configure(void* data, ext_session_lock_surface_v1* surface, uint32_t serial,
                          uint32_t width, uint32_t height);
    static void answer(WaylandClient& client, uint32_t serial, int width, int height);
};
