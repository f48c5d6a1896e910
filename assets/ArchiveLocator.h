#pragma once

#include <cstdint>
#include <string>

namespace Vorel {

// Where a ZIP archive lies in a file, possibly behind other data such as a
// program that the archive was appended to.
struct ArchiveSpan {
    uint64_t start = 0;
    uint64_t length = 0;
};

// Finds the archive that ends inside [offset, offset + size) of the file (size
// 0: up to the end of the file) by its end-of-central-directory record. ZIP64
// end records are not interpreted: such an archive is taken to start at the
// beginning of the range.
bool locateArchive(const std::string& path, uint64_t offset, uint64_t size, ArchiveSpan& span,
                   std::string& error);

} // namespace Vorel
