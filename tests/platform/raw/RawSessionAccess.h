#pragma once

#include "platform/raw/RawSessionImpl.h"

namespace Tesk {

// What raw tests reach of a session before reservations exist to drive it:
// its private state, VT set-up and the re-scan.
class RawSessionAccess {
public:
    static RawSession::Impl& state(RawSession& session) { return *session.impl; }
};

} // namespace Tesk
