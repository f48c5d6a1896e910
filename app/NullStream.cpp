#include "app/NullStream.h"

namespace Vorel::Debug {

NullBuffer::int_type NullBuffer::overflow(int_type character) {
    return traits_type::not_eof(character);
}

// The buffer member is attached only once it exists.
NullStream::NullStream()
    : std::ostream(nullptr) {
    rdbuf(&buffer);
}

} // namespace Vorel::Debug
