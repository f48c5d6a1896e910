/*
 * Finds files by lookup key across a stack of mounts and reads them from an archive or from the
 * host's file system. The queries turn their path into a key first, then hold the lock shared
 * while they search and read; adding a mount or a resolver takes it exclusively. A later mount
 * hides the same key in earlier ones.
 */
#include "assets/AssetBackend.h"

#include "assets/HostFile.h"
#include "assets/VirtualPath.h"

#include <map>

namespace Vorel {
namespace {

bool readEntry(AssetBackend::Mount& mount, const AssetBackend::Entry& entry,
               std::vector<uint8_t>& out) {
    if (mount.kind == AssetBackend::Mount::Kind::Archive) {
        // The backend's lock is only shared here, so several threads can arrive together; this
        // mutex admits one at a time to the mount's archive.
        const std::lock_guard readerLock(mount.readerMutex);
        return mount.archive->extract(entry.archiveIndex, entry.size, out);
    }
    return readHostFile(entry.hostPath, out) == HostFileRead::Read;
}

std::string listingPrefix(const std::string& directoryKey) {
    // The closing slash keeps "/rom" from matching "/rom2/a". The root already ends in one, and a
    // second would make the prefix "//".
    return directoryKey == "/" ? directoryKey : directoryKey + "/";
}

} // namespace

AssetBackend::Mount::Mount(Kind kind, std::string source, std::string destination)
    : kind(kind)
    , source(std::move(source))
    , destination(std::move(destination)) {}

AssetBackend::AssetBackend() = default;
AssetBackend::~AssetBackend() = default;

void AssetBackend::append(std::unique_ptr<Mount> mount) {
    const std::unique_lock exclusive(lock);
    mounts.push_back(std::move(mount));
}

void AssetBackend::registerExternalResolver(ExternalResolver resolver) {
    const std::unique_lock exclusive(lock);
    resolvers.push_back(std::move(resolver));
}

std::vector<AssetBackend::ExternalResolver> AssetBackend::externalResolvers() const {
    const std::shared_lock shared(lock);
    // The list is copied under the lock, so the caller can use its copy after the lock is
    // released.
    return resolvers;
}

// Takes no lock itself: the caller must hold it for as long as it uses the result, which points
// into a mount and its index.
AssetBackend::Found AssetBackend::findNewest(const std::string& key) const {
    for (auto mount = mounts.rbegin(); mount != mounts.rend(); ++mount) {
        const auto entry = (*mount)->index.find(key);
        if (entry != (*mount)->index.end()) {
            return {mount->get(), &entry->second};
        }
    }
    return {};
}

bool AssetBackend::read(std::vector<uint8_t>& out, const std::string& path) const {
    const std::optional<std::string> key = lookupKey(path);
    if (!key) {
        return false;
    }
    const std::shared_lock shared(lock);
    const Found found = findNewest(*key);
    if (found.entry == nullptr) {
        return false;
    }
    // A failed lookup leaves the output as it was, but from here on its old contents are gone even
    // if the read fails.
    out.clear();
    return readEntry(*found.mount, *found.entry, out);
}

bool AssetBackend::indexes(const std::string& path) const {
    const std::optional<std::string> key = lookupKey(path);
    if (!key) {
        return false;
    }
    const std::shared_lock shared(lock);
    return findNewest(*key).entry != nullptr;
}

std::optional<uint64_t> AssetBackend::indexedSize(const std::string& path) const {
    const std::optional<std::string> key = lookupKey(path);
    if (!key) {
        return std::nullopt;
    }
    const std::shared_lock shared(lock);
    const Found found = findNewest(*key);
    if (found.entry == nullptr) {
        return std::nullopt;
    }
    if (found.mount->kind == Mount::Kind::Archive) {
        return found.entry->size;
    }
    // A host file's size is asked for on each call instead of being taken from the index entry.
    uint64_t size = 0;
    hostFileSize(found.entry->hostPath, size);
    return size;
}

void AssetBackend::list(const std::string& directory, std::vector<std::string>& out) const {
    const std::optional<std::string> key = lookupKey(directory);
    if (!key) {
        return;
    }
    const std::string prefix = listingPrefix(*key);
    const std::shared_lock shared(lock);
    // Ordered by key in unsigned byte order; newer mounts overwrite the spelling.
    std::map<std::string, std::string> spellings;
    for (const auto& mount : mounts) {
        for (const auto& [entryKey, entry] : mount->index) {
            // The prefix test accepts every depth, so a key "/rom/a/b" is listed for "/rom" as
            // well as for "/rom/a".
            if (entryKey.starts_with(prefix)) {
                spellings[entryKey] = entry.virtualPath;
            }
        }
    }
    for (auto& [entryKey, spelling] : spellings) {
        out.push_back(std::move(spelling));
    }
}

} // namespace Vorel
