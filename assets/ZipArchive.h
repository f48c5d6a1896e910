#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vorel {

// One opened ZIP archive, kept open until destroyed. Not safe for use by two
// threads at once.
class ZipArchive {
public:
    // Opens the archive found inside [offset, offset + size) of the file (size
    // 0: up to the end of the file), also one appended to other data.
    static std::unique_ptr<ZipArchive> open(const std::string& path, uint64_t offset, uint64_t size,
                                            std::string& error);

    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    uint64_t memberCount() const;
    bool isDirectory(uint64_t index) const;
    // The name as stored (raw bytes up to the first NUL) and the uncompressed
    // size from the central directory; false with errorText() on failure.
    bool describe(uint64_t index, std::string& name, uint64_t& size) const;
    // Replaces `out` with the member's bytes when exactly `recordedSize` bytes
    // arrive intact; otherwise false and `out` is empty.
    bool extract(uint64_t index, uint64_t recordedSize, std::vector<uint8_t>& out);
    // The description of the last failed operation.
    std::string errorText() const;

private:
    explicit ZipArchive(zip_t* archive);

    zip_t* archive;
};

} // namespace Vorel
