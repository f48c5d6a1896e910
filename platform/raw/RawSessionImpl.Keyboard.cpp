#include "platform/raw/RawSessionImpl.h"

namespace Tesk {

// Keys are not delivered yet: the keyboard focus, the key counts and text
// come with the keyboard.
void RawSession::Impl::key(Device&, std::uint32_t, bool, std::uint32_t) {}

} // namespace Tesk
