/*
 * Fills a mount's index from a host directory tree or from the members of a ZIP archive. Both
 * routes normalize a source name, join it to the mount's destination and store the entry under a
 * key with ASCII case folded. The first file that cannot be accepted ends the work with a reason
 * in `error`, leaving a partly filled mount for the caller to drop. No lock is taken here, so a
 * mount must not be in the table yet while it is being indexed.
 */
#include "assets/AssetBackend.h"
#include "assets/VirtualPath.h"

#include <system_error>

namespace Vorel {
namespace {

namespace fs = std::filesystem;

// The key is built first because the entry is moved into the map afterwards. try_emplace leaves an
// existing key alone: of the archive members `A.txt` and `a.txt`, the one with the lower index
// stays.
void insertFirst(AssetBackend::Mount& mount, AssetBackend::Entry entry) {
    std::string key = foldAsciiCase(entry.virtualPath);
    mount.index.try_emplace(std::move(key), std::move(entry));
}

// The absolute, lexically normal form of a source, without a trailing
// separator so that relative paths below it come out clean.
bool resolveRoot(const std::string& source, fs::path& root, std::error_code& error) {
    root = fs::absolute(source, error).lexically_normal();
    if (error) {
        return false;
    }
    // `/data/rom/` has no filename, so its parent `/data/rom` is taken; `/` has no relative part
    // and stays as it is.
    if (!root.has_filename() && root.has_relative_path()) {
        root = root.parent_path();
    }
    return true;
}

bool indexDirectoryFile(AssetBackend::Mount& mount, const fs::path& root, const fs::path& file,
                        std::string& error) {
    const std::string relative = file.lexically_relative(root).generic_string();
    std::string member;
    if (!normalizeArchiveMember(relative, member)) {
        error = "directory contains an unsafe asset path: " + relative;
        return false;
    }
    std::error_code sizeError;
    const uintmax_t size = fs::file_size(file, sizeError);
    if (sizeError) {
        error = "could not stat asset: " + file.string();
        return false;
    }
    insertFirst(mount, {joinVirtualPath(mount.destination, member), file, 0, size});
    return true;
}

// Symbolic links are never indexed, so nothing outside the source is reached
// through them; special files are passed over as well.
bool isIndexedFile(const fs::directory_entry& entry) {
    std::error_code ignored;
    return !entry.is_symlink(ignored) && entry.is_regular_file(ignored);
}

bool indexArchiveMember(AssetBackend::Mount& mount, uint32_t index, std::string& error) {
    ZipArchive& archive = *mount.archive;
    // Directory members are passed over before their names are examined, so an odd directory name
    // cannot fail the mount.
    if (archive.isDirectory(index)) {
        return true;
    }
    std::string name;
    uint64_t size = 0;
    if (!archive.describe(index, name, size)) {
        error = archive.errorText();
        return false;
    }
    std::string member;
    if (!normalizeArchiveMember(name, member)) {
        error = "archive contains an unsafe asset path: " + name;
        return false;
    }
    insertFirst(mount, {joinVirtualPath(mount.destination, member), {}, index, size});
    return true;
}

} // namespace

bool AssetBackend::indexDirectory(Mount& mount, std::string& error) {
    fs::path root;
    std::error_code systemError;
    if (!resolveRoot(mount.source, root, systemError)) {
        error = "could not resolve directory: " + systemError.message();
        return false;
    }
    // A directory that may not be opened is skipped, the mount root included.
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied,
                                          systemError);
    // The error is tested before the iterator is used and again after the loop, since a failed
    // increment ends the walk just as running out of files does.
    for (; !systemError && walk != fs::recursive_directory_iterator();
         walk.increment(systemError)) {
        if (isIndexedFile(*walk) && !indexDirectoryFile(mount, root, walk->path(), error)) {
            return false;
        }
    }
    if (systemError) {
        error = "could not enumerate directory: " + systemError.message();
        return false;
    }
    return true;
}

bool AssetBackend::indexArchive(Mount& mount, uint64_t offset, uint64_t size, std::string& error) {
    std::error_code systemError;
    const uint64_t fileSize = fs::file_size(mount.source, systemError);
    if (systemError) {
        error = "could not stat archive: " + systemError.message();
        return false;
    }
    // Subtracting avoids the overflow that `offset + size` could have. In a file of 1000 bytes,
    // offset 900 allows a size up to 100, and 101 is refused.
    if (offset > fileSize || size > fileSize - offset) {
        error = "archive range lies outside the source file";
        return false;
    }
    mount.archive = ZipArchive::open(mount.source, offset, size, error);
    if (!mount.archive) {
        return false;
    }
    const uint64_t count = mount.archive->memberCount();
    for (uint64_t index = 0; index < count; ++index) {
        if (!indexArchiveMember(mount, static_cast<uint32_t>(index), error)) {
            return false;
        }
    }
    return true;
}

} // namespace Vorel
