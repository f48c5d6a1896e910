#pragma once

#include "assets/Assets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Fixture files for the asset store tests: a scratch directory, host files and
// ZIP archives written with libzip.
namespace StoreTesting {

namespace fs = std::filesystem;

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "asset-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return root; }
    fs::path operator/(const fs::path& relative) const { return root / relative; }

private:
    fs::path root;
};

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

struct Member {
    std::string name;
    std::string content;
    // Stored members keep their bytes verbatim in the file, so tests can damage them.
    bool stored = false;
};

// Writes a ZIP with the members in order; a name ending in '/' is a directory
// entry. An archive without members is written by hand: libzip writes none.
inline void writeZip(const fs::path& path, const std::vector<Member>& members,
                     const std::string& comment = {}) {
    if (members.empty()) {
        writeFile(path, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        return;
    }
    fs::create_directories(path.parent_path());
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        throw std::runtime_error("zip_open failed");
    }
    for (const Member& member : members) {
        if (!member.name.empty() && member.name.back() == '/') {
            zip_dir_add(archive, member.name.substr(0, member.name.size() - 1).c_str(), 0);
            continue;
        }
        zip_source_t* source =
            zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error("zip_file_add failed: " + member.name);
        }
        if (member.stored) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    if (!comment.empty()) {
        zip_set_archive_comment(archive, comment.data(), static_cast<zip_uint16_t>(comment.size()));
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("zip_close failed");
    }
}

// Replaces every occurrence of `from` by `to` (same length) in a file: gives
// archives what libzip refuses to write, such as two members of one name.
inline void patchFile(const fs::path& path, const std::string& from, const std::string& to) {
    std::string bytes = readFile(path);
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
        bytes.replace(at, from.size(), to);
        at += to.size();
    }
    writeFile(path, bytes);
}

// Sets the uncompressed size that the central directory records for a member.
inline void patchRecordedSize(const fs::path& path, const std::string& name, uint32_t size) {
    std::string bytes = readFile(path);
    const std::string signature("PK\x01\x02", 4);
    for (std::size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 1)) {
        const auto byteAt = [&](std::size_t offset) {
            return static_cast<uint8_t>(bytes[at + offset]);
        };
        const std::size_t nameLength = byteAt(28) | byteAt(29) << 8;
        if (bytes.compare(at + 46, nameLength, name) == 0) {
            for (int shift = 0; shift < 4; ++shift) {
                bytes[at + 24 + shift] = static_cast<char>((size >> (8 * shift)) & 0xFF);
            }
        }
    }
    writeFile(path, bytes);
}

inline bool runningAsRoot() {
    return ::geteuid() == 0;
}

// A store without an executable path and a scratch directory for sources.
class StoreTest : public ::testing::Test {
protected:
    // The asset's bytes as text, none when the store reports a miss.
    std::optional<std::string> read(const std::string& path) const {
        std::vector<uint8_t> bytes;
        if (!assets.get(bytes, path)) {
            return std::nullopt;
        }
        return text(bytes);
    }

    std::vector<std::string> list(const std::string& directory) const {
        std::vector<std::string> paths;
        assets.allInPath(directory, paths);
        return paths;
    }

    // Mounts and returns the error text, empty on success.
    std::string mount(const fs::path& source, const std::string& destination = "/rom") {
        std::string error;
        const bool mounted = assets.mountPath(source.string(), destination, &error);
        EXPECT_EQ(mounted, error.empty()) << error;
        return error;
    }

    ScratchDir scratch;
    Vorel::Assets assets{std::string()};
};

} // namespace StoreTesting
