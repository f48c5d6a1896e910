/*
 * Reads an example's directory tree into memory, keyed by relative path.
 */
#include "ExampleFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>

AssetDirectory::Files exampleFiles(const std::string& name) {
    const std::filesystem::path root = std::filesystem::path(TESK_EXAMPLES_DIR) / name;
    AssetDirectory::Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // Binary, so that assets keep their exact bytes.
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            // The script at the example's top gets the plain key index.js, which ExampleRun looks
            // up.
            files[entry.path().lexically_relative(root).string()] = content.str();
        }
    }
    return files;
}
