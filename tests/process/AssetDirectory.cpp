/*
 * Writes a set of files into a fresh temporary directory and deletes the whole tree on
 * destruction; parent directories are created as needed.
 */
#include "AssetDirectory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

AssetDirectory::AssetDirectory(const Files& files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tesk-process-XXXXXX").string();
    // Replaces the X characters in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    root = pattern;
    for (const auto& [relative, content] : files) {
        const auto file = root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
}

AssetDirectory::~AssetDirectory() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string AssetDirectory::fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
