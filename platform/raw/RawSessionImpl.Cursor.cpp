#include "platform/raw/RawSessionImpl.h"

namespace Tesk {

// There is no software cursor yet to draw again.
void RawSession::Impl::dirtyCursors() {}

} // namespace Tesk
