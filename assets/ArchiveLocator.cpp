/*
 * Finds where a ZIP archive begins when other data may stand before it. The end of the given range
 * is read into one buffer and searched backwards for an end record whose sizes fit in the room
 * before it, and the start follows from those sizes. The helpers work with positions relative to
 * the range; locateArchive adds the offset back at the end. On failure the span stays untouched
 * and the error text is set.
 */
#include "assets/ArchiveLocator.h"

#include "assets/FileDescriptor.h"
#include "assets/ZipError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace Vorel {
namespace {

// End-of-central-directory record: signature, disk numbers, entry counts,
// central directory size (offset 12) and offset (16), comment length.
constexpr uint64_t endRecordSize = 22;
constexpr uint64_t maxCommentSize = 65535;
constexpr uint8_t endSignature[] = {'P', 'K', 5, 6};
constexpr uint32_t zip64Marker = 0xFFFFFFFF;

uint32_t readLittleEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// One pread may deliver fewer bytes than asked for, so this repeats until the length is used up.
// An early end of file sets no errno of its own, so EIO is stored for the caller's message.
bool readExactly(int descriptor, uint8_t* into, uint64_t length, uint64_t position) {
    while (length > 0) {
        const ssize_t count = ::pread(descriptor, into, length, static_cast<off_t>(position));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            if (count == 0) {
                errno = EIO;
            }
            return false;
        }
        into += count;
        length -= static_cast<uint64_t>(count);
        position += static_cast<uint64_t>(count);
    }
    return true;
}

// Position of the archive's first byte relative to the range start when the
// record at `recordPosition` (also relative) is a plausible end record.
bool archiveStartFor(const uint8_t* record, uint64_t recordPosition, uint64_t& archiveStart) {
    const uint32_t directorySize = readLittleEndian32(record + 12);
    const uint32_t directoryOffset = readLittleEndian32(record + 16);
    if (directorySize == zip64Marker || directoryOffset == zip64Marker) {
        archiveStart = 0;
        return true;
    }
    // With the record at 1500, a directory of 200 bytes at offset 800 makes 1000 archive bytes, so
    // the archive starts at 500. The sum is widened to 64 bits because two 32-bit fields could
    // overflow.
    const uint64_t archiveBytes = uint64_t{directorySize} + directoryOffset;
    if (archiveBytes > recordPosition) {
        return false;
    }
    archiveStart = recordPosition - archiveBytes;
    return true;
}

// Scans back from the end of the tail for the newest plausible end record.
bool findArchiveStart(const std::vector<uint8_t>& tail, uint64_t tailPosition,
                      uint64_t& archiveStart) {
    // The decrement in the condition makes the first position tried size - 22, the last one where
    // a whole record fits, and still reaches 0 with an unsigned counter. The caller has refused
    // ranges under 22 bytes, so the subtraction cannot wrap.
    for (uint64_t at = tail.size() - endRecordSize + 1; at-- > 0;) {
        const uint8_t* record = tail.data() + at;
        if (std::equal(std::begin(endSignature), std::end(endSignature), record) &&
            archiveStartFor(record, tailPosition + at, archiveStart)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool locateArchive(const std::string& path, uint64_t offset, uint64_t size, ArchiveSpan& span,
                   std::string& error) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0) {
        error = zipErrorText(ZIP_ER_OPEN, errno);
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    const uint64_t rangeEnd = size == 0 ? fileSize : offset + size;
    // If offset + size wraps round, the sum is smaller than offset and the first test catches it.
    // The same test refuses an offset beyond the file's end when size is 0.
    if (offset > rangeEnd || rangeEnd > fileSize) {
        error = zipErrorText(ZIP_ER_INVAL, 0);
        return false;
    }
    const uint64_t rangeLength = rangeEnd - offset;
    if (rangeLength < endRecordSize) {
        error = "not a ZIP archive";
        return false;
    }
    const uint64_t tailLength = std::min(rangeLength, endRecordSize + maxCommentSize);
    const uint64_t tailPosition = rangeLength - tailLength;
    std::vector<uint8_t> tail(tailLength);
    if (!readExactly(file.get(), tail.data(), tailLength, offset + tailPosition)) {
        error = zipErrorText(ZIP_ER_READ, errno);
        return false;
    }
    uint64_t archiveStart = 0;
    if (!findArchiveStart(tail, tailPosition, archiveStart)) {
        error = "failed finding central directory";
        return false;
    }
    span.start = offset + archiveStart;
    span.length = rangeLength - archiveStart;
    return true;
}

} // namespace Vorel
