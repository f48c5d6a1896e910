/*
 * Answers lookups by asking the mounts first and falling back to other suppliers. Only `get` goes
 * through the complete chain of mounts, resolvers and host files; the text and binary getters
 * build on it, as does `exists` for a path that is not indexed. Sizes skip the resolvers, and
 * listings come from the mounts alone.
 */
#include "assets/AssetBackend.h"
#include "assets/Assets.h"
#include "assets/HostFile.h"

#include <filesystem>

namespace Vorel {
namespace {

std::string joinHostPath(const std::string& base, const std::string& path) {
    // An empty base adds no slash, since that would turn the relative `a.txt` into the absolute
    // `/a.txt`.
    if (base.empty() || base.back() == '/') {
        return base + path;
    }
    return base + "/" + path;
}

// Host files that may supply `path`, in the order they are tried: the path
// itself when absolute, else the path below each entry of the search list.
std::vector<std::string> hostCandidates(const std::string& path,
                                        const std::vector<std::string>& searchList) {
    // A virtual path such as `/rom/a.txt` counts as absolute, so the fallback tries exactly that
    // host file and ignores the search list.
    if (std::filesystem::path(path).has_root_directory()) {
        return {path};
    }
    std::vector<std::string> candidates;
    candidates.reserve(searchList.size());
    for (const std::string& base : searchList) {
        candidates.push_back(joinHostPath(base, path));
    }
    return candidates;
}

} // namespace

bool Assets::get(std::vector<uint8_t>& out, const std::string& path) const {
    if (backend->read(out, path)) {
        return true;
    }
    // Called without the lock, so a resolver may use the store itself.
    for (const ExternalResolver& resolver : backend->externalResolvers()) {
        if (resolver(out, path)) {
            return true;
        }
    }
    for (const std::string& candidate : hostCandidates(path, hostSearchList)) {
        const HostFileRead result = readHostFile(candidate, out);
        // Only a file that could not be opened lets the next candidate be tried; one that opens
        // but fails to read ends the lookup with false.
        if (result != HostFileRead::NotOpened) {
            return result == HostFileRead::Read;
        }
    }
    return false;
}

bool Assets::exists(const std::string& path) const {
    // Being indexed is enough, so this can be true for an asset whose read then fails. Any other
    // path costs a full read into `scratch`.
    if (backend->indexes(path)) {
        return true;
    }
    std::vector<uint8_t> scratch;
    return get(scratch, path);
}

// An asset that only a resolver supplies gives 0, as resolvers are not asked.
uint64_t Assets::sizeOf(const std::string& path) const {
    if (const std::optional<uint64_t> size = backend->indexedSize(path)) {
        return *size;
    }
    for (const std::string& candidate : hostCandidates(path, hostSearchList)) {
        uint64_t size = 0;
        if (hostFileSize(candidate, size)) {
            return size;
        }
    }
    return 0;
}

std::string Assets::getTextAsset(const std::string& path) const {
    std::vector<uint8_t> bytes;
    get(bytes, path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Assets::getBinaryAsset(const std::string& path) const {
    std::vector<uint8_t> bytes;
    get(bytes, path);
    return bytes;
}

void Assets::allInPath(const std::string& directory, std::vector<std::string>& out) const {
    backend->list(directory, out);
}

void Assets::registerExternalResolver(ExternalResolver resolver) {
    backend->registerExternalResolver(std::move(resolver));
}

} // namespace Vorel
