/*
 * Reads whole host files into memory and queries their sizes, reporting failures as return values.
 * A read checks the opened descriptor itself, then passes a small read function to readToEnd,
 * which owns the loop and the buffer.
 */
#include "assets/HostFile.h"

#include "assets/FileDescriptor.h"
#include "assets/ReadToEnd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace Vorel {
namespace {

int64_t readRetrying(int descriptor, uint8_t* into, std::size_t capacity) {
    for (;;) {
        const ssize_t count = ::read(descriptor, into, capacity);
        // A signal can interrupt a read before any byte arrives; only that case is tried again.
        if (count >= 0 || errno != EINTR) {
            return count;
        }
    }
}

} // namespace

HostFileRead readHostFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    // Non-blocking open so that a FIFO cannot stall the reader; only regular
    // files are read (a device such as /dev/zero would never end).
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return HostFileRead::NotOpened;
    }
    const ChunkReader readSome = [&file](uint8_t* into, std::size_t capacity) {
        return readRetrying(file.get(), into, capacity);
    };
    // The size from fstat is just a hint: a file that grows or shrinks meanwhile is still read to
    // its actual end.
    if (!readToEnd(readSome, static_cast<uint64_t>(status.st_size),
                   std::numeric_limits<uint64_t>::max(), out)) {
        return HostFileRead::Failed;
    }
    return HostFileRead::Read;
}

bool hostFileSize(const std::filesystem::path& path, uint64_t& size) {
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    size = static_cast<uint64_t>(bytes);
    return true;
}

} // namespace Vorel
