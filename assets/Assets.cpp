/*
 * Mounts sources into the store: a directory or archive is checked, indexed into a fresh mount and
 * handed to the backend only once indexing has succeeded. mountSelf and mountAdjacent derive a
 * host path from the executable's path and then go through mountPath. mountArchiveRange builds its
 * mount separately, because it has an offset and a size to pass on. Failure text is collected in a
 * local string or constant and copied out only when the caller gave a pointer for it.
 */
#include "assets/Assets.h"

#include "app/Logger.h"
#include "assets/AssetBackend.h"
#include "assets/VirtualPath.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace Vorel {
namespace {

namespace fs = std::filesystem;

constexpr const char* unknownExecutableText = "could not determine the application executable path";

// The link target may be longer than any buffer tried so far: a result that
// fills the buffer may have been cut, so the buffer doubles up to 512 KiB.
std::string readExecutablePath() {
    constexpr std::size_t firstSize = 1024;
    constexpr std::size_t sizeLimit = 1024 * 1024;
    for (std::size_t size = firstSize; size < sizeLimit; size *= 2) {
        std::string buffer(size, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), size);
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < size) {
            // readlink writes no terminator and returns the number of bytes stored, so the string
            // is cut to that length.
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
    }
    return {};
}

void assignError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

// Tests whole components, so `a..b` passes while `data/../rom` is refused, although it would stay
// below the base once normalized. An empty path is refused too.
bool isPlainRelative(const fs::path& path) {
    if (path.empty() || path.has_root_directory() || path.has_root_name()) {
        return false;
    }
    for (const fs::path& component : path) {
        if (component == "..") {
            return false;
        }
    }
    return true;
}

bool normalizeDestination(const std::string& destination, std::string& normalized,
                          std::string& error) {
    if (!normalizeVirtualPath(destination, normalized)) {
        error = "invalid mount destination";
        return false;
    }
    return true;
}

// Indexes a new mount outside the table and appends it only when complete.
template <typename Index>
bool appendIndexed(AssetBackend& backend, AssetBackend::Mount::Kind kind, const std::string& source,
                   std::string destination, Index&& index, std::string& error) {
    // `index` may be a plain function or a capturing lambda. When it fails, the half-built mount
    // is destroyed on return and the table has not changed.
    auto mount = std::make_unique<AssetBackend::Mount>(kind, source, std::move(destination));
    if (!index(*mount, error)) {
        return false;
    }
    backend.append(std::move(mount));
    return true;
}

bool mountSource(AssetBackend& backend, const std::string& source, const std::string& destination,
                 std::string& error) {
    std::string normalized;
    if (!normalizeDestination(destination, normalized, error)) {
        return false;
    }
    std::error_code statusError;
    // Follows symbolic links, so a link to a directory or an archive can itself be a source. A
    // status that cannot be read is reported like a missing source.
    const fs::file_status status = fs::status(source, statusError);
    if (statusError || !fs::exists(status)) {
        error = "source does not exist";
        return false;
    }
    if (fs::is_directory(status)) {
        return appendIndexed(backend, AssetBackend::Mount::Kind::Directory, source,
                             std::move(normalized), &AssetBackend::indexDirectory, error);
    }
    if (fs::is_regular_file(status)) {
        // Gives indexArchive the two-argument form that appendIndexed calls. Offset 0 with size 0
        // passes the range check for a file of any length and reaches ZipArchive::open unchanged.
        const auto wholeFile = [](AssetBackend::Mount& mount, std::string& indexError) {
            return AssetBackend::indexArchive(mount, 0, 0, indexError);
        };
        return appendIndexed(backend, AssetBackend::Mount::Kind::Archive, source,
                             std::move(normalized), wholeFile, error);
    }
    error = "source is neither a directory nor a regular file";
    return false;
}

bool sourceExists(const std::string& source) {
    std::error_code statusError;
    const fs::file_status status = fs::status(source, statusError);
    return !statusError && fs::exists(status);
}

} // namespace

Assets::Assets()
    : Assets(readExecutablePath()) {}

Assets::Assets(std::string executablePath)
    : backend(std::make_unique<AssetBackend>())
    , executablePath(std::move(executablePath)) {}

// Defined here, where AssetBackend is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
Assets::~Assets() = default;

// `/opt/app/run` gives `/opt/app`; a bare `run` has no parent and gives an empty string.
std::string Assets::applicationDirectory() const {
    return fs::path(executablePath).parent_path().string();
}

bool Assets::mountPath(const std::string& source, std::string destination, std::string* error) {
    std::string text;
    const bool mounted = mountSource(*backend, source, destination, text);
    assignError(error, text);
    return mounted;
}

void Assets::mount(const std::vector<std::string>& sources, std::string destination) {
    // Keeps sources that are missing or fail to mount as well, so the host fallback still looks
    // below them. The orders differ: with sources `a` and `b`, the mount of `b` wins as the newer
    // one, while the fallback tries `a` first.
    hostSearchList = sources;
    for (const std::string& source : sources) {
        // Missing sources are skipped without a log line; a failure is logged only for a source
        // that was there at this check.
        if (!sourceExists(source)) {
            continue;
        }
        std::string text;
        if (!mountPath(source, destination, &text)) {
            Logger::error("Did not mount " + source + " at " + destination + ": " + text + ".");
        }
    }
}

bool Assets::mountSelf(std::string destination, std::string* error) {
    if (executablePath.empty()) {
        assignError(error, unknownExecutableText);
        return false;
    }
    // An executable that is a regular file takes the archive branch of mountSource, so its own
    // contents must open as an archive.
    return mountPath(executablePath, std::move(destination), error);
}

bool Assets::mountAdjacent(const std::string& relativePath, std::string destination,
                           std::string* error) {
    const fs::path relative(relativePath);
    if (!isPlainRelative(relative)) {
        assignError(error,
                    "adjacent mount path must be relative and cannot contain parent traversal");
        return false;
    }
    if (executablePath.empty()) {
        assignError(error, unknownExecutableText);
        return false;
    }
    // With the executable `/opt/app/run`, `./data/rom` becomes `/opt/app/data/rom`.
    const fs::path source = (fs::path(executablePath).parent_path() / relative).lexically_normal();
    return mountPath(source.string(), std::move(destination), error);
}

bool Assets::mountArchiveRange(const std::string& source, uint64_t offset, uint64_t size,
                               std::string destination, std::string* error) {
    const auto range = [offset, size](AssetBackend::Mount& mount, std::string& indexError) {
        return AssetBackend::indexArchive(mount, offset, size, indexError);
    };
    std::string text;
    std::string normalized;
    // A bad destination stops the chain before the source is touched. The source is not classified
    // as in mountSource; a missing file shows up when indexArchive asks for its size.
    const bool mounted = normalizeDestination(destination, normalized, text) &&
                         appendIndexed(*backend, AssetBackend::Mount::Kind::Archive, source,
                                       std::move(normalized), range, text);
    assignError(error, text);
    return mounted;
}

} // namespace Vorel
