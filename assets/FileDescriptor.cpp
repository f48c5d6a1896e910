/*
 * Closes the held descriptor on destruction, skipping the negative value of a failed open.
 */
#include "assets/FileDescriptor.h"

#include <unistd.h>

namespace Vorel {

FileDescriptor::FileDescriptor(int descriptor)
    : descriptor(descriptor) {}

FileDescriptor::~FileDescriptor() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

} // namespace Vorel
