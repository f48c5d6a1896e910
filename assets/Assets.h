#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Vorel {

class AssetBackend;

// Read-only virtual file system: host directories and ZIP archives mounted at
// virtual destinations such as "/rom", looked up newest mount first with ASCII
// letter case ignored. Mounts are only ever added.
class Assets {
public:
    using ExternalResolver = std::function<bool(std::vector<uint8_t>&, const std::string&)>;

    // Reads the running executable's path from the system.
    Assets();
    explicit Assets(std::string executablePath);
    ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // The parent directory of the executable; empty when that is unknown.
    std::string applicationDirectory() const;

    // Mount operations: true exactly when a mount was appended. A non-null
    // error receives the failure text (mountPath and mountArchiveRange also
    // clear it on success).
    bool mountPath(const std::string& source, std::string destination, std::string* error);
    // Replaces the host search list with `sources`, then mounts each existing
    // source in order, logging every failure.
    void mount(const std::vector<std::string>& sources, std::string destination);
    bool mountSelf(std::string destination, std::string* error);
    bool mountAdjacent(const std::string& relativePath, std::string destination,
                       std::string* error);
    bool mountArchiveRange(const std::string& source, uint64_t offset, uint64_t size,
                           std::string destination, std::string* error);

    // Lookups: mounts (newest first), then resolvers, then the host file system.
    bool get(std::vector<uint8_t>& out, const std::string& path) const;
    bool exists(const std::string& path) const;
    // 0 both for an empty asset and for one whose size is unknown.
    uint64_t sizeOf(const std::string& path) const;
    std::string getTextAsset(const std::string& path) const;
    std::vector<uint8_t> getBinaryAsset(const std::string& path) const;
    // Appends the full virtual paths of every mounted asset below `directory`.
    void allInPath(const std::string& directory, std::vector<std::string>& out) const;
    void registerExternalResolver(ExternalResolver resolver);

private:
    std::vector<std::string> hostSearchList;
    std::unique_ptr<AssetBackend> backend;
    std::string executablePath;
};

} // namespace Vorel
