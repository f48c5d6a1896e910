#pragma once

#include "assets/ZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorel {

// The mount table of the asset store and what shares its lock.
class AssetBackend {
public:
    using ExternalResolver = std::function<bool(std::vector<uint8_t>&, const std::string&)>;

    struct Entry {
        // Destination joined with the member path, letter case as in the source.
        std::string virtualPath;
        // Absolute host file (directory mounts).
        std::filesystem::path hostPath;
        // Member index in the central directory (archive mounts).
        uint32_t archiveIndex = 0;
        // Bytes recorded at indexing.
        uint64_t size = 0;
    };

    // One mounted source. Complete and immutable once in the table, except
    // for the archive's reading state, which its reader mutex guards.
    struct Mount {
        enum class Kind : uint32_t { Directory = 0, Archive = 1 };

        Mount(Kind kind, std::string source, std::string destination);

        Kind kind;
        std::string source;
        std::string destination;
        // Lookup key to entry.
        std::unordered_map<std::string, Entry> index;
        // Open for the mount's life (archive mounts).
        std::unique_ptr<ZipArchive> archive;
        std::mutex readerMutex;
    };

    // Indexing is all or nothing; on failure `error` holds the reason and the
    // caller discards the mount.
    static bool indexDirectory(Mount& mount, std::string& error);
    static bool indexArchive(Mount& mount, uint64_t offset, uint64_t size, std::string& error);

    AssetBackend();
    ~AssetBackend();
    AssetBackend(const AssetBackend&) = delete;
    AssetBackend& operator=(const AssetBackend&) = delete;

    // Makes a complete mount visible; it takes precedence over every older one.
    void append(std::unique_ptr<Mount> mount);
    void registerExternalResolver(ExternalResolver resolver);
    std::vector<ExternalResolver> externalResolvers() const;

    // Reads from the newest mount that indexes the path; older mounts are not
    // consulted even when that read fails. `out` is empty after a failed read.
    bool read(std::vector<uint8_t>& out, const std::string& path) const;
    // Whether any mount indexes the path.
    bool indexes(const std::string& path) const;
    // The size of the newest indexed asset (the current file size for
    // directory mounts, 0 when that cannot be queried); none when no mount
    // indexes the path.
    std::optional<uint64_t> indexedSize(const std::string& path) const;
    // Appends every indexed asset below `directory` at any depth, sorted by
    // lookup key, spelled as its newest mount spells it.
    void list(const std::string& directory, std::vector<std::string>& out) const;

private:
    struct Found {
        Mount* mount = nullptr;
        const Entry* entry = nullptr;
    };

    // The caller holds the lock.
    Found findNewest(const std::string& key) const;

    mutable std::shared_mutex lock;
    std::vector<std::unique_ptr<Mount>> mounts;
    std::vector<ExternalResolver> resolvers;
};

} // namespace Vorel
