/*
 * Exercises the C functions of the asset API against a real store, checking return values and what
 * happens to the caller's output arguments when a call succeeds or fails. The fixture writes a
 * small tree into a scratch directory, mounts it at "/rom" and installs the store in the services
 * record, through which the C functions find it, as they take no store argument. Output variables
 * start with marker values, so a test can tell an untouched argument from one that was written
 * with zero or null. Buffers, lists and temporary files handed out by the API belong to the
 * caller, so the tests release them or leave them in the scratch directory. The last test runs
 * without the fixture, with no services installed.
 */
#include "AssetFixtureFiles.h"
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "assets/tesk_assets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Vorel::Testing::PrivateTemporaryDirectory;
using Vorel::Testing::readFile;
using Vorel::Testing::ScratchDirectory;
using Vorel::Testing::writeFile;

// Bytes of a read buffer as text; the buffer is released.
std::string takeBuffer(const uint8_t* data, size_t size) {
    // The size is passed explicitly, so the text may contain NUL bytes and the buffer needs no
    // terminator. The copy has to be made before the release on the next line.
    std::string text(reinterpret_cast<const char*>(data), size);
    tesk_assets_free_read_buffer(data);
    return text;
}

// A store installed in the services record, with a content tree mounted at
// "/rom"; temporary files go to a private directory.
class AssetsApi : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the scratch directory exists and the
    // store is installed before the tree is written. The mix of "a.txt", "B.txt" and "a/x.js"
    // gives the listing test an order that differs from plain byte order.
    AssetsApi() {
        writeFile(scratch.path() / "content/hello.txt", "hello");
        writeFile(scratch.path() / "content/empty.txt", "");
        writeFile(scratch.path() / "content/dir/a.txt", "a");
        writeFile(scratch.path() / "content/dir/B.txt", "b");
        writeFile(scratch.path() / "content/dir/a/x.js", "x");
        std::string error;
        EXPECT_TRUE(assets.mountPath((scratch.path() / "content").string(), "/rom", &error))
            << error;
    }

    std::vector<std::string> temporaryFiles() const {
        return temporaryDirectory.filesNamed("tesk-ff-");
    }

    // Declaration order matters, because members are destroyed in reverse. The services record
    // lets go of the store before the store dies, TMPDIR is restored next, and the scratch
    // directory goes last, taking the temporary directory inside it along.
    ScratchDirectory scratch;
    PrivateTemporaryDirectory temporaryDirectory{scratch.path() / "tmp"};
    Vorel::Assets assets{std::string()};
    TeskGlobal::ScopedServices installed{{.assets = &assets}};
};

// ---- reading into a new buffer ----

using ReadFunction = int32_t (*)(const char*, const uint8_t**, size_t*);

// One of the two reading functions with a label. GoogleTest finds PrintTo through the argument's
// type and prints the label in failure messages instead of the raw bytes of the struct.
struct ReadKind {
    const char* name;
    ReadFunction read;

    friend void PrintTo(const ReadKind& kind, std::ostream* out) { *out << kind.name; }
};

class AssetsApiRead : public AssetsApi, public ::testing::WithParamInterface<ReadKind> {};

TEST_P(AssetsApiRead, CopiesTheAssetIntoABufferOfItsSize) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The file on disk is "hello.txt" below "/rom", so this also shows that lookup ignores case in
    // both the mount point and the file name.
    ASSERT_EQ(GetParam().read("/ROM/Hello.TXT", &data, &size), 1);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(takeBuffer(data, size), "hello");
}

TEST_P(AssetsApiRead, AnEmptyAssetGivesANonNullBufferOfSizeZero) {
    const uint8_t* data = nullptr;
    // Starts at a value other than zero, so that the check below proves the size was written.
    size_t size = 7;
    ASSERT_EQ(GetParam().read("/rom/empty.txt", &data, &size), 1);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    tesk_assets_free_read_buffer(data);
}

TEST_P(AssetsApiRead, FailuresStoreNothing) {
    // The address of this local marks the pointer as untouched. It must not reach the release
    // function, which is why the test ends without freeing anything.
    const uint8_t sentinel = 0;
    const uint8_t* data = &sentinel;
    size_t size = 99;
    EXPECT_EQ(GetParam().read("/rom/missing.txt", &data, &size), 0);
    EXPECT_EQ(GetParam().read("/rom/hello.txt", &data, nullptr), 0);
    EXPECT_EQ(GetParam().read(nullptr, &data, &size), 0);
    EXPECT_EQ(data, &sentinel);
    EXPECT_EQ(size, 99u);
    // With no place for the pointer the call fails as a whole: the size keeps its 99 although the
    // asset exists.
    EXPECT_EQ(GetParam().read("/rom/hello.txt", nullptr, &size), 0);
    EXPECT_EQ(size, 99u);
}

// Runs the three tests above once for each function. The labels become part of the test names, so
// they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothNames, AssetsApiRead,
                         ::testing::Values(ReadKind{"read_all", tesk_assets_read_all},
                                           ReadKind{"get_binary", tesk_assets_get_binary}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetsApi, FreeingANullBufferIsIgnored) {
    tesk_assets_free_read_buffer(nullptr);
}

// ---- existence and text ----

TEST_F(AssetsApi, ExistsAnswersForMountedAndMissingAssets) {
    EXPECT_EQ(tesk_assets_exists("/rom/dir/a/x.js"), 1);
    EXPECT_EQ(tesk_assets_exists("/rom/missing.txt"), 0);
    EXPECT_EQ(tesk_assets_exists(nullptr), 0);
}

TEST_F(AssetsApi, TextIsCopiedWholeWithItsNulOrNotAtAll) {
    char out[8];
    std::memset(out, '#', sizeof out);
    // "hello" needs 5 characters plus the NUL, so a capacity of 5 is one short and must leave the
    // buffer alone, while 6 fits exactly.
    EXPECT_EQ(tesk_assets_get_text("/rom/hello.txt", out, 5), 0);
    EXPECT_EQ(std::string(out, sizeof out), "########");
    EXPECT_EQ(tesk_assets_get_text("/rom/hello.txt", out, 6), 1);
    // The length 8 is needed because a string built from the bare literal would stop at the
    // embedded NUL. It covers 5 letters, the NUL and the two bytes beyond the capacity, which stay
    // '#'.
    EXPECT_EQ(std::string(out, sizeof out), std::string("hello\0##", 8));
}

TEST_F(AssetsApi, TextOfAMissingAssetIsTheEmptyText) {
    char out[2] = {'#', '#'};
    // A missing asset counts as success here, unlike in the reading functions. A capacity of 1 is
    // enough, since only the NUL is written.
    EXPECT_EQ(tesk_assets_get_text("/rom/missing.txt", out, 1), 1);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], '#');
}

TEST_F(AssetsApi, TextRefusesMissingArguments) {
    char out[8] = "#######";
    EXPECT_EQ(tesk_assets_get_text("/rom/hello.txt", out, 0), 0);
    EXPECT_EQ(tesk_assets_get_text(nullptr, out, sizeof out), 0);
    EXPECT_EQ(tesk_assets_get_text("/rom/hello.txt", nullptr, sizeof out), 0);
    EXPECT_STREQ(out, "#######");
}

// ---- listing ----

TEST_F(AssetsApi, ListsEveryAssetBelowADirectoryInLookupOrder) {
    char** list = nullptr;
    ASSERT_EQ(tesk_assets_list_dir("/rom/dir", &list), 3);
    ASSERT_NE(list, nullptr);
    // Lookup order compares names without regard to case: "a.txt" comes before "a/x.js" because
    // '.' sorts before '/', and "B.txt" follows as "b.txt". In plain byte order "B.txt" would come
    // first.
    EXPECT_EQ((std::vector<std::string>{list[0], list[1], list[2]}),
              (std::vector<std::string>{"/rom/dir/a.txt", "/rom/dir/a/x.js", "/rom/dir/B.txt"}));
    tesk_assets_free_string_list(list, 3);
}

TEST_F(AssetsApi, ListingNothingLeavesTheListNull) {
    // An unknown directory, a path that names a file, a relative path and a path with a parent
    // step all count as empty listings with result 0, not as errors.
    for (const char* directory : {"/rom/nothing", "/rom/hello.txt", "rom", "/a/../b"}) {
        char* sentinel = nullptr;
        // Starts non-null, so a null afterwards proves that the call stored it.
        char** list = &sentinel;
        EXPECT_EQ(tesk_assets_list_dir(directory, &list), 0) << directory;
        EXPECT_EQ(list, nullptr) << directory;
    }
}

TEST_F(AssetsApi, ListingRefusesMissingArguments) {
    char* sentinel = nullptr;
    char** list = &sentinel;
    // Missing arguments give -1 and leave the list pointer alone, whereas an empty listing gives 0
    // and sets it to null.
    EXPECT_EQ(tesk_assets_list_dir("/rom", nullptr), -1);
    EXPECT_EQ(tesk_assets_list_dir(nullptr, &list), -1);
    EXPECT_EQ(list, &sentinel);
}

TEST_F(AssetsApi, ReleasingListsToleratesNullEntriesAndLists) {
    tesk_assets_free_string_list(nullptr, 3);
    char** list = nullptr;
    ASSERT_EQ(tesk_assets_list_dir("/rom/dir", &list), 3);
    // The entries are separate allocations that std::free can release. The slot must be cleared
    // afterwards, or releasing the list would free the same entry twice.
    std::free(list[1]);
    list[1] = nullptr;
    tesk_assets_free_string_list(list, 3);
}

TEST_F(AssetsApi, ACountOfZeroReleasesOnlyTheList) {
    char** list = nullptr;
    ASSERT_EQ(tesk_assets_list_dir("/rom/dir", &list), 3);
    // The entry pointers are saved first because the array holding them is gone after the next
    // call. With a count of 0 the entries survive it and have to be freed one by one.
    char* entries[] = {list[0], list[1], list[2]};
    tesk_assets_free_string_list(list, 0);
    for (char* entry : entries) {
        std::free(entry);
    }
}

// ---- temporary files ----

TEST_F(AssetsApi, CopiesAnAssetIntoANewOwnerOnlyFile) {
    char name[512] = {};
    ASSERT_EQ(tesk_assets_resolve_to_tempfile("/rom/hello.txt", name, sizeof name), 1);
    EXPECT_EQ(fs::path(name).parent_path(), temporaryDirectory.path());
    EXPECT_EQ(temporaryFiles(), (std::vector<std::string>{fs::path(name).filename().string()}));
    EXPECT_EQ(readFile(name), "hello");
    struct stat status {};
    ASSERT_EQ(stat(name, &status), 0);
    // The mask keeps the permission bits, and 0600 means read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The caller's file: nothing else removes it.
    ASSERT_TRUE(fs::remove(name));
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(AssetsApi, EveryCallMakesItsOwnFile) {
    char first[512] = {};
    char second[512] = {};
    ASSERT_EQ(tesk_assets_resolve_to_tempfile("/rom/empty.txt", first, sizeof first), 1);
    ASSERT_EQ(tesk_assets_resolve_to_tempfile("/rom/empty.txt", second, sizeof second), 1);
    // The same asset is copied twice, so the differing names cannot come from the asset. An empty
    // asset still yields a file, of size 0.
    EXPECT_STRNE(first, second);
    EXPECT_EQ(temporaryFiles().size(), 2u);
    EXPECT_EQ(fs::file_size(first), 0u);
}

TEST_F(AssetsApi, ANameThatDoesNotFitLeavesNoFile) {
    char name[512] = {};
    // This first call only measures how long a generated name is; the test relies on the next name
    // having the same length. The file is removed so that the final check sees only what the
    // second call leaves.
    ASSERT_EQ(tesk_assets_resolve_to_tempfile("/rom/hello.txt", name, sizeof name), 1);
    ASSERT_TRUE(fs::remove(name));
    const size_t needed = std::strlen(name) + 1;
    char shortBuffer[512];
    std::memset(shortBuffer, '#', sizeof shortBuffer);
    // One byte less than the name and its NUL need, so the name itself would fit but not its
    // terminator.
    EXPECT_EQ(tesk_assets_resolve_to_tempfile("/rom/hello.txt", shortBuffer, needed - 1), 0);
    EXPECT_EQ(shortBuffer[0], '#');
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(AssetsApi, NoFileForAMissingAssetOrMissingArguments) {
    char name[512] = "untouched";
    EXPECT_EQ(tesk_assets_resolve_to_tempfile("/rom/missing.txt", name, sizeof name), 0);
    EXPECT_EQ(tesk_assets_resolve_to_tempfile(nullptr, name, sizeof name), 0);
    EXPECT_EQ(tesk_assets_resolve_to_tempfile("/rom/hello.txt", name, 0), 0);
    EXPECT_EQ(tesk_assets_resolve_to_tempfile("/rom/hello.txt", nullptr, sizeof name), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(AssetsApi, AnUnusableTemporaryDirectoryFailsWithoutAFile) {
    // Takes over TMPDIR from the fixture's directory and gives it back at the end of the test.
    // Passing false keeps the directory from being created, and the last check shows that the call
    // does not create it either.
    const PrivateTemporaryDirectory missing{scratch.path() / "no-such-dir", false};
    char name[512] = "untouched";
    EXPECT_EQ(tesk_assets_resolve_to_tempfile("/rom/hello.txt", name, sizeof name), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_FALSE(fs::exists(missing.path()));
}

// ---- relative paths ----

TEST_F(AssetsApi, RelativePathsReachOnlyTheHostSearchList) {
    writeFile(scratch.path() / "top/index.js", "mounted");
    writeFile(scratch.path() / "host/index.js", "from the host");
    ASSERT_TRUE(assets.mountPath((scratch.path() / "top").string(), "/", nullptr));
    const uint8_t* data = nullptr;
    size_t size = 0;
    // A file "index.js" is now mounted at "/", yet the relative name misses it; only "/index.js"
    // would name the mounted one.
    EXPECT_EQ(tesk_assets_read_all("index.js", &data, &size), 0);
    EXPECT_EQ(tesk_assets_exists("index.js"), 0);

    // Mounting a list of host directories makes them searchable for relative names, so the same
    // call now succeeds and returns the host's text rather than "mounted".
    assets.mount({(scratch.path() / "host").string()}, "/other");
    ASSERT_EQ(tesk_assets_read_all("index.js", &data, &size), 1);
    EXPECT_EQ(takeBuffer(data, size), "from the host");
}

// ---- without a store ----

TEST(AssetsApiWithoutStore, EveryFunctionFails) {
    // Precondition for the rest: a record left installed by another test would make these calls
    // reach a store.
    ASSERT_FALSE(TeskGlobal::hasServices());
    const uint8_t* data = nullptr;
    size_t size = 0;
    char out[16] = "untouched";
    char* sentinel = nullptr;
    char** list = &sentinel;
    EXPECT_EQ(tesk_assets_read_all("/etc/hostname", &data, &size), 0);
    EXPECT_EQ(tesk_assets_get_binary("/etc/hostname", &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(tesk_assets_exists("/etc/hostname"), 0);
    EXPECT_EQ(tesk_assets_get_text("/etc/hostname", out, sizeof out), 0);
    EXPECT_EQ(tesk_assets_resolve_to_tempfile("/etc/hostname", out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");
    // Without a store the list pointer is set to null even though the result is -1, unlike the
    // refusal of a null directory, which leaves it alone.
    EXPECT_EQ(tesk_assets_list_dir("/rom", &list), -1);
    EXPECT_EQ(list, nullptr);
}

} // namespace
