#pragma once

#include <filesystem>
#include <map>
#include <string>

// A temporary directory holding the given files (relative path → content),
// removed with the object.
class AssetDirectory {
public:
    using Files = std::map<std::string, std::string>;

    explicit AssetDirectory(const Files& files);
    ~AssetDirectory();
    AssetDirectory(const AssetDirectory&) = delete;
    AssetDirectory& operator=(const AssetDirectory&) = delete;

    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};
