#pragma once

#include <atomic>

namespace Tesk {

// The session of the raw display back end: it owns the terminal and catches
// SIGINT and SIGTERM while raw windows exist.
class RawSession {
public:
    // True once the session read a quit request.
    bool terminationRequested() const;
    // Records a quit request caught by the session's signal handling.
    void noteTerminationRequest();

private:
    std::atomic<bool> termination{false};
};

} // namespace Tesk
