#pragma once

// Files and directories for asset tests: a scratch directory removed with
// the test, and a private temporary directory named by TMPDIR.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace Vorel::Testing {

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A new empty directory, removed with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string name = (std::filesystem::temp_directory_path() / "tesk-assets-XXXXXX").string();
        if (!mkdtemp(name.data())) {
            ADD_FAILURE() << "cannot create a scratch directory";
        }
        root = name;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};

// Points TMPDIR at `path` (created unless told otherwise) while it lives.
class PrivateTemporaryDirectory {
public:
    explicit PrivateTemporaryDirectory(std::filesystem::path path, bool create = true)
        : directory(std::move(path)) {
        if (const char* old = std::getenv("TMPDIR")) {
            previous = old;
        }
        if (create) {
            std::filesystem::create_directories(directory);
        }
        setenv("TMPDIR", directory.c_str(), 1);
    }
    ~PrivateTemporaryDirectory() {
        if (previous) {
            setenv("TMPDIR", previous->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    PrivateTemporaryDirectory(const PrivateTemporaryDirectory&) = delete;
    PrivateTemporaryDirectory& operator=(const PrivateTemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return directory; }

    // Names of the files in the directory that begin with `prefix`, sorted.
    std::vector<std::string> filesNamed(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(prefix)) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path directory;
    std::optional<std::string> previous;
};

} // namespace Vorel::Testing
