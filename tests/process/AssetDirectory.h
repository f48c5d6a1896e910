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
    // The bytes of a file elsewhere (a compiled shader, say), to place in one.
    static std::string fileText(const std::string& path);

private:
    std::filesystem::path root;
};
