#pragma once

#include "platform/raw/RawSessionImpl.h"

namespace Tesk {

// What raw tests reach of a session: its private state, to drive VT set-up,
// re-scans and outputs directly.
class RawSessionAccess {
public:
    static RawSession::Impl& state(RawSession& session) { return *session.impl; }
};

} // namespace Tesk
