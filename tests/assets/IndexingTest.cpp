/*
 * Checks which files enter a store's index when a directory or a ZIP archive is mounted, and under
 * which names. A case builds its source in the scratch directory, mounts it with the fixture's
 * `mount`, which returns the error text or an empty string, and examines the outcome through
 * `list` and `read`. The files have to be written before the mount, since the index is made at
 * that moment. Two cases go lower: one starts the directory walk by hand, the other asks for the
 * text of a ZIP error.
 */
#include "StoreFixture.h"
#include "assets/AssetBackend.h"
#include "assets/ZipError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace StoreTesting;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DirectoryIndexing : public StoreTest {
protected:
    // Restores access before returning so the scratch directory can be removed.
    std::string mountWithLocked(const fs::path& source, const fs::path& locked) {
        fs::permissions(locked, fs::perms::none);
        const std::string error = mount(source);
        fs::permissions(locked, fs::perms::owner_all);
        return error;
    }
};

TEST_F(DirectoryIndexing, EmptyDirectoryOrOnlySubdirectoriesGiveAnEmptyIndex) {
    fs::create_directories(scratch / "empty");
    fs::create_directories(scratch / "nested/a/b/c");
    EXPECT_EQ(mount(scratch / "empty"), "");
    // Both mounts stay in place, so the listing of "/" below covers the two sources together.
    EXPECT_EQ(mount(scratch / "nested"), "");
    EXPECT_THAT(list("/"), IsEmpty());
}

TEST_F(DirectoryIndexing, IndexesFilesAtAnyDepthIncludingDotFiles) {
    writeFile(scratch / "src/top.txt", "top");
    writeFile(scratch / "src/.config", "hidden");
    writeFile(scratch / "src/sub/dir/deep.png", "deep");
    writeFile(scratch / "src/sub/empty.txt", "");
    ASSERT_EQ(mount(scratch / "src"), "");
    // The listing is sorted: '.' comes before the letters, and "sub/dir" before "sub/empty".
    EXPECT_THAT(list("/rom"), ElementsAre("/rom/.config", "/rom/sub/dir/deep.png",
                                          "/rom/sub/empty.txt", "/rom/top.txt"));
    EXPECT_EQ(read("/rom/sub/dir/deep.png"), "deep");
    // An empty file is a hit with no bytes; a miss would give `std::nullopt`, which does not equal
    // "".
    EXPECT_EQ(read("/rom/sub/empty.txt"), "");
}

TEST_F(DirectoryIndexing, RelativeSourceIsResolvedAgainstTheCurrentDirectory) {
    writeFile(scratch / "src/a.txt", "relative");
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.path());
    const std::string error = mount("./src/../src/");
    // The current directory belongs to the whole process, so it is put back before the assertion,
    // which may leave the test early. The read then runs from another directory and succeeds only
    // if the mount did not keep the relative path.
    fs::current_path(previous);
    ASSERT_EQ(error, "");
    EXPECT_EQ(read("/rom/a.txt"), "relative");
}

TEST_F(DirectoryIndexing, SymbolicLinksInsideAreNeitherIndexedNorFollowed) {
    writeFile(scratch / "outside/secret.txt", "secret");
    writeFile(scratch / "src/real.txt", "real");
    fs::create_symlink(scratch / "src/real.txt", scratch / "src/file-link.txt");
    fs::create_directory_symlink(scratch / "outside", scratch / "src/dir-link");
    // With this there are three kinds of link: to a file, to a directory and to nothing. The
    // dangling one must not turn the mount into a failure.
    fs::create_symlink(scratch / "nowhere", scratch / "src/dangling");
    ASSERT_EQ(mount(scratch / "src"), "");
    EXPECT_THAT(list("/"), ElementsAre("/rom/real.txt"));
}

TEST_F(DirectoryIndexing, FifoInsideIsIgnored) {
    writeFile(scratch / "src/a.txt", "a");
    // Opening a FIFO for reading blocks until a writer comes, so indexing must pass it over
    // without opening it.
    ASSERT_EQ(::mkfifo((scratch / "src/pipe").c_str(), 0600), 0);
    ASSERT_EQ(mount(scratch / "src"), "");
    EXPECT_THAT(list("/"), ElementsAre("/rom/a.txt"));
}

TEST_F(DirectoryIndexing, UnsafeFileNamesFailTheWholeDirectory) {
    writeFile(scratch / "colon/ok.png", "ok");
    writeFile(scratch / "colon/sub/a:b.png", "x");
    writeFile(scratch / "backslash/dir\\x.js", "x");
    // The path in the message is relative to the mounted directory. The harmless ok.png beside it
    // is not indexed either, as the empty listing shows.
    EXPECT_EQ(mount(scratch / "colon"), "directory contains an unsafe asset path: sub/a:b.png");
    EXPECT_EQ(mount(scratch / "backslash"), "directory contains an unsafe asset path: dir\\x.js");
    EXPECT_THAT(list("/"), IsEmpty());
}

TEST_F(DirectoryIndexing, NamesDifferingInCaseOnlyGiveOneEntry) {
    writeFile(scratch / "src/Readme.md", "mixed");
    writeFile(scratch / "src/README.md", "upper");
    ASSERT_EQ(mount(scratch / "src"), "");
    const std::vector<std::string> listed = list("/rom");
    // This needs a file system that tells case apart. The order in which a directory is enumerated
    // is not fixed, so either spelling may be the one that is kept.
    ASSERT_THAT(listed, ElementsAre(AnyOf("/rom/Readme.md", "/rom/README.md")));
    // The kept entry reads its own file.
    EXPECT_EQ(read("/rom/readme.md"), listed[0] == "/rom/README.md" ? "upper" : "mixed");
}

TEST_F(DirectoryIndexing, NonAsciiNamesAreKeptAndOnlyAsciiIsFolded) {
    writeFile(scratch / "src/D\xC3\xA9j\xC3\xA0.TXT", "deja");
    // The single \xE9 bytes are not valid UTF-8; names are handled as bytes and need no valid
    // encoding.
    writeFile(scratch / "src/\xE9t\xE9.bin", "latin1");
    ASSERT_EQ(mount(scratch / "src"), "");
    EXPECT_EQ(read("/rom/d\xC3\xA9j\xC3\xA0.txt"), "deja");
    // \xC3\x89 is the capital of \xC3\xA9 in UTF-8, but folding changes ASCII letters only, so the
    // bytes differ and nothing matches. In the next read only 't' and "bin" change case, and it
    // hits.
    EXPECT_EQ(read("/rom/D\xC3\x89J\xC3\x80.TXT"), std::nullopt);
    EXPECT_EQ(read("/rom/\xE9T\xE9.BIN"), "latin1");
    EXPECT_THAT(list("/rom"), ElementsAre("/rom/D\xC3\xA9j\xC3\xA0.TXT", "/rom/\xE9t\xE9.bin"));
}

TEST_F(DirectoryIndexing, UnreadableSubdirectoryIsSkipped) {
    if (runningAsRoot()) {
        GTEST_SKIP() << "permissions do not restrict root";
    }
    writeFile(scratch / "src/a.txt", "a");
    writeFile(scratch / "src/locked/b.txt", "b");
    ASSERT_EQ(mountWithLocked(scratch / "src", scratch / "src/locked"), "");
    EXPECT_THAT(list("/"), ElementsAre("/rom/a.txt"));
}

TEST_F(DirectoryIndexing, UnreadableRootMountsEmpty) {
    if (runningAsRoot()) {
        GTEST_SKIP() << "permissions do not restrict root";
    }
    writeFile(scratch / "locked/a.txt", "a");
    // A root that cannot be read counts as an empty directory, not as an error, just as a locked
    // subdirectory is left out without one.
    ASSERT_EQ(mountWithLocked(scratch / "locked", scratch / "locked"), "");
    EXPECT_THAT(list("/"), IsEmpty());
}

TEST_F(DirectoryIndexing, WalkThatCannotStartIsReported) {
    writeFile(scratch / "file.txt", "not a directory");
    // The mount is built by hand because a regular file given to `mount` is treated as an archive
    // and would not reach the directory walk.
    Vorel::AssetBackend::Mount mount(Vorel::AssetBackend::Mount::Kind::Directory,
                                     (scratch / "file.txt").string(), "/rom");
    std::string error;
    EXPECT_FALSE(Vorel::AssetBackend::indexDirectory(mount, error));
    EXPECT_EQ(error, "could not enumerate directory: Not a directory");
}

class ArchiveIndexing : public StoreTest {
protected:
    std::string mountZip(const std::vector<Member>& members) {
        writeZip(scratch / "pack.zip", members);
        return mount(scratch / "pack.zip");
    }
};

TEST_F(ArchiveIndexing, DirectoryMembersAreSkipped) {
    // In a ZIP archive a name that ends in a slash stands for a directory.
    ASSERT_EQ(mountZip({{"shaders/", ""}, {"shaders/ui.spv", "spv"}}), "");
    EXPECT_THAT(list("/"), ElementsAre("/rom/shaders/ui.spv"));
    EXPECT_EQ(read("/rom/shaders/ui.spv"), "spv");
}

TEST_F(ArchiveIndexing, ArchiveWithoutMembersMountsEmpty) {
    ASSERT_EQ(mountZip({}), "");
    EXPECT_THAT(list("/"), IsEmpty());
}

TEST_F(ArchiveIndexing, MembersAreNormalized) {
    // Doubled slashes collapse to one, so this member is accepted, while a "." or ".." segment
    // fails the whole archive in the cases further down.
    ASSERT_EQ(mountZip({{"fonts//a.ttf", "font"}, {".hidden", "h"}}), "");
    EXPECT_THAT(list("/"), ElementsAre("/rom/.hidden", "/rom/fonts/a.ttf"));
}

class UnsafeArchiveMember : public ArchiveIndexing,
                            public ::testing::WithParamInterface<std::string> {};

TEST_P(UnsafeArchiveMember, FailsTheWholeArchive) {
    // good.js comes first and is acceptable by itself, so the empty listing shows that entries
    // already gathered are dropped when a later member is refused.
    EXPECT_EQ(mountZip({{"good.js", "g"}, {GetParam(), "x"}}),
              "archive contains an unsafe asset path: " + GetParam());
    EXPECT_THAT(list("/"), IsEmpty());
}

// The names cover parent and dot segments, a leading slash, backslashes and colons. "a/./b.js" and
// "a/../b.js" are refused although they would stay inside the archive.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeArchiveMember,
                         ::testing::Values("../x.js", "/x.js", "a/./b.js", "a/../b.js", "C:\\x.js",
                                           "dir\\x.js", "c:x.js"));

TEST_F(ArchiveIndexing, DuplicateNamesKeepTheLowerIndex) {
    writeZip(scratch / "pack.zip", {{"one.txt", "first"}, {"two.txt", "second"}});
    // Both names are seven bytes long, so renaming the second member moves nothing and the offsets
    // stored in the archive stay right.
    patchFile(scratch / "pack.zip", "two.txt", "one.txt");
    ASSERT_EQ(mount(scratch / "pack.zip"), "");
    EXPECT_THAT(list("/"), ElementsAre("/rom/one.txt"));
    EXPECT_EQ(read("/rom/one.txt"), "first");
}

TEST_F(ArchiveIndexing, NamesDifferingInCaseKeepTheLowerIndex) {
    ASSERT_EQ(mountZip({{"Readme.md", "first"}, {"README.md", "second"}}), "");
    EXPECT_THAT(list("/"), ElementsAre("/rom/Readme.md"));
    // The lookup uses a third spelling, which folds to the same key as both members; the one at
    // index 0 supplies the content.
    EXPECT_EQ(read("/rom/README.MD"), "first");
}

TEST_F(ArchiveIndexing, NonAsciiMemberNamesAreIndexedAsStored) {
    ASSERT_EQ(mountZip({{"D\xC3\xA9j\xC3\xA0.TXT", "deja"}, {"\xE9t\xE9.bin", "raw"}}), "");
    EXPECT_THAT(list("/rom"), ElementsAre("/rom/D\xC3\xA9j\xC3\xA0.TXT", "/rom/\xE9t\xE9.bin"));
    EXPECT_EQ(read("/rom/d\xC3\xA9j\xC3\xA0.txt"), "deja");
    EXPECT_EQ(read("/rom/D\xC3\x89J\xC3\x80.TXT"), std::nullopt);
    EXPECT_EQ(read("/rom/\xE9T\xE9.BIN"), "raw");
}

TEST_F(ArchiveIndexing, DamagedCentralDirectoryFailsWithTheLibraryText) {
    writeZip(scratch / "pack.zip", {{"a.txt", "a"}});
    // These four bytes open a file header in the central directory. The end record is left intact,
    // so the archive is still located and it is the library that rejects it, with other words than
    // the "failed finding central directory" given when no end record is found.
    patchFile(scratch / "pack.zip", std::string("PK\x01\x02", 4), std::string("XX\x01\x02", 4));
    EXPECT_EQ(mount(scratch / "pack.zip"), "Not a zip archive");
}

TEST(ZipErrorText, MissingDescriptionIsUnknown) {
    // A null argument has to give a fixed text, since there is no description to copy. The code
    // and system error 0 below give the library's own wording, the same that a damaged archive
    // reports at mount.
    EXPECT_EQ(Vorel::zipErrorText(nullptr), "unknown ZIP error");
    EXPECT_EQ(Vorel::zipErrorText(ZIP_ER_NOZIP, 0), "Not a zip archive");
}

} // namespace
