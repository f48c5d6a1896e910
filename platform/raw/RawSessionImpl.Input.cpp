#include "platform/raw/RawSessionImpl.h"

#include "platform/raw/RawOutput.h"

namespace Tesk {

// Raw input devices are not read yet: there is nothing to set up, no
// sequence to end and no cursor to draw.
bool RawSession::Impl::setupInput(std::string&) {
    return true;
}

void RawSession::Impl::cancel(Output&, const char*) {}

void RawSession::Impl::dirtyCursors() {}

} // namespace Tesk
