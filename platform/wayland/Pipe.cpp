/*
 * Owns two descriptors, with -1 marking an end that was closed or handed out, so that each one is
 * closed at most once.
 */
#include "platform/wayland/Pipe.h"

#include <fcntl.h>
#include <unistd.h>

std::optional<Pipe> Pipe::open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return Pipe(ends[0], ends[1]);
}

Pipe::~Pipe() {
    closeEnd(ends_[0]);
    closeEnd(ends_[1]);
}

Pipe::Pipe(Pipe&& other) noexcept : ends_{other.ends_[0], other.ends_[1]} {
    // Otherwise the moved-from pipe would close descriptors that now belong to this one.
    other.ends_[0] = -1;
    other.ends_[1] = -1;
}

void Pipe::closeWriteEnd() {
    closeEnd(ends_[1]);
}

int Pipe::releaseReadEnd() {
    const int end = ends_[0];
    ends_[0] = -1;
    return end;
}

void Pipe::closeEnd(int& end) {
    if (end >= 0) {
        close(end);
        end = -1;
    }
}
