/*
 * Wraps libzip for reading one archive that may lie inside a larger file. Opening first narrows
 * the caller's range to the archive's span, then opens a libzip source over just that span.
 * Members are addressed by index: memberCount bounds the indices, describe gives the name and
 * size, and extract takes that size back as the exact length to expect.
 */
#include "assets/ZipArchive.h"

#include "assets/ArchiveLocator.h"
#include "assets/ReadToEnd.h"
#include "assets/ZipError.h"

#include <cstring>

namespace Vorel {
namespace {

// MS-DOS attribute bit of directories, kept in the low byte of the external
// attributes by every common ZIP writer.
constexpr uint32_t dosDirectoryAttribute = 0x10;

// Closes the member on every way out of extract; a failed open leaves null, which is skipped.
class MemberFile {
public:
    explicit MemberFile(zip_file_t* file)
        : file(file) {}
    ~MemberFile() {
        if (file != nullptr) {
            zip_fclose(file);
        }
    }
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;

    zip_file_t* get() const { return file; }

private:
    zip_file_t* file;
};

zip_t* openSpan(const std::string& path, const ArchiveSpan& span, std::string& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* source = zip_source_file_create(path.c_str(), span.start,
                                                  static_cast<zip_int64_t>(span.length), &zipError);
    zip_t* archive =
        source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &zipError);
    if (archive == nullptr) {
        error = zipErrorText(&zipError);
        // An opened archive owns its source, but a failed open leaves it with the caller, so it is
        // freed here only.
        zip_source_free(source);
    }
    zip_error_fini(&zipError);
    return archive;
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(const std::string& path, uint64_t offset,
                                             uint64_t size, std::string& error) {
    ArchiveSpan span;
    if (!locateArchive(path, offset, size, span, error)) {
        return nullptr;
    }
    zip_t* archive = openSpan(path, span, error);
    if (archive == nullptr) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

ZipArchive::ZipArchive(zip_t* archive)
    : archive(archive) {}

ZipArchive::~ZipArchive() {
    // Closes without writing anything back.
    zip_discard(archive);
}

uint64_t ZipArchive::memberCount() const {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}

bool ZipArchive::isDirectory(uint64_t index) const {
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    // The check for an empty name comes first, as strlen minus one would otherwise wrap around.
    if (name != nullptr && *name != '\0' && name[std::strlen(name) - 1] == '/') {
        return true;
    }
    // Without a trailing slash, the directory attribute decides; attributes that cannot be read
    // count as no directory.
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    return zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
           (attributes & dosDirectoryAttribute) != 0;
}

bool ZipArchive::describe(uint64_t index, std::string& name, uint64_t& size) const {
    zip_stat_t status;
    zip_stat_init(&status);
    // Success alone does not mean that every field is filled in, so the valid bits are tested too.
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &status) != 0 ||
        (status.valid & ZIP_STAT_SIZE) == 0 || (status.valid & ZIP_STAT_NAME) == 0 ||
        status.name == nullptr) {
        return false;
    }
    name = status.name;
    size = status.size;
    return true;
}

bool ZipArchive::extract(uint64_t index, uint64_t recordedSize, std::vector<uint8_t>& out) {
    const MemberFile file(zip_fopen_index(archive, index, 0));
    if (file.get() == nullptr) {
        return false;
    }
    const ChunkReader readSome = [&file](uint8_t* into, std::size_t capacity) {
        return static_cast<int64_t>(zip_fread(file.get(), into, capacity));
    };
    // The recorded size serves as hint and as limit. With 100 recorded, a 101st byte makes
    // readToEnd fail, and a stream ending at 99 fails the comparison. Reading on to the end also
    // lets libzip check the checksum.
    if (!readToEnd(readSome, recordedSize, recordedSize, out) || out.size() != recordedSize) {
        out.clear();
        return false;
    }
    return true;
}

std::string ZipArchive::errorText() const {
    return zipErrorText(zip_get_error(archive));
}

} // namespace Vorel
