#include "platform/raw/RawSession.h"

namespace Tesk {

bool RawSession::terminationRequested() const {
    return termination;
}

void RawSession::noteTerminationRequest() {
    termination = true;
}

} // namespace Tesk
