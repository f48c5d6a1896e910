/*
 * Checks how the store answers a path through `get`, `exists`, `sizeOf` and the directory listing.
 * An absolute path is looked up in the mounts without regard to ASCII case, the newest mount
 * first, and can fall through to a host file; a relative path goes through the list last given to
 * `assets.mount`; registered resolvers are asked for what the mounts lack. Most fixtures write and
 * mount their files in the constructor, so a file changed in a test body shows what is read live
 * and what comes from the index.
 */
#include "StoreFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace StoreTesting;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Lookup : public StoreTest {
protected:
    Lookup() {
        writeFile(scratch / "src/index.js", "index");
        writeFile(scratch / "src/shaders/x.spv", "spv");
        // The length is passed because a string made from the literal alone would end at the first
        // NUL and hold just "a".
        writeFile(scratch / "src/zero.bin", std::string("a\0b\0", 4));
        writeFile(scratch / "src/empty.txt", "");
        // A fatal assertion returns from its function and cannot be used in a constructor, hence
        // EXPECT here.
        EXPECT_EQ(mount(scratch / "src"), "");
    }
};

TEST_F(Lookup, IgnoresAsciiCaseInMounts) {
    EXPECT_EQ(read("/ROM/Index.JS"), "index");
    EXPECT_EQ(read("/rom/index.js"), "index");
}

TEST_F(Lookup, DropsEmptySegmentsAndRefusesDotSegments) {
    EXPECT_EQ(read("/rom//shaders/x.spv"), "spv");
    // Both dotted paths would name files that exist in the mount, yet they are refused, not
    // resolved. An absolute path can also reach the host, so these results rely on the machine
    // having no such files under a "/rom" of its own.
    EXPECT_EQ(read("/rom//shaders/./x.spv"), std::nullopt);
    EXPECT_EQ(read("/rom/shaders/../index.js"), std::nullopt);
}

TEST_F(Lookup, RelativePathNeverMatchesAMount) {
    EXPECT_EQ(read("rom/index.js"), std::nullopt);
    EXPECT_EQ(read("index.js"), std::nullopt);
}

TEST_F(Lookup, TextKeepsNulBytesAndMissesAreEmpty) {
    EXPECT_EQ(assets.getTextAsset("/rom/zero.bin"), std::string("a\0b\0", 4));
    // An empty result does not tell a miss from an empty file; callers who need the difference
    // must use the return value of `get`.
    EXPECT_EQ(assets.getTextAsset("/rom/missing"), "");
    EXPECT_EQ(assets.getBinaryAsset("/rom/zero.bin"), (std::vector<uint8_t>{'a', 0, 'b', 0}));
    EXPECT_THAT(assets.getBinaryAsset("/rom/missing"), IsEmpty());
}

TEST_F(Lookup, SuccessfulReadReplacesTheBuffer) {
    // Eight bytes are more than the five of "index", so leftovers would show if the read only
    // wrote over the front of the buffer.
    std::vector<uint8_t> bytes{9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(assets.get(bytes, "/rom/index.js"));
    EXPECT_EQ(text(bytes), "index");
    ASSERT_TRUE(assets.get(bytes, "/rom/empty.txt"));
    EXPECT_THAT(bytes, IsEmpty());
}

TEST_F(Lookup, ExistsAndSizeOfIndexedAssets) {
    EXPECT_TRUE(assets.exists("/ROM/INDEX.JS"));
    EXPECT_FALSE(assets.exists("/rom/missing"));
    EXPECT_FALSE(assets.exists("rom"));
    EXPECT_EQ(assets.sizeOf("/rom/Index.js"), 5u);
    EXPECT_EQ(assets.sizeOf("/rom/empty.txt"), 0u);
    // Zero stands for a missing asset as well as for an empty one; `exists` tells them apart.
    EXPECT_EQ(assets.sizeOf("/rom/missing"), 0u);
}

TEST_F(Lookup, DirectorySizeIsTheCurrentFileSize) {
    writeFile(scratch / "src/index.js", "grown index");
    // The size was 5 when the directory was mounted and is 11 now, so it is taken from the file at
    // each call and not kept in the index.
    EXPECT_EQ(assets.sizeOf("/rom/index.js"), 11u);
    EXPECT_EQ(read("/rom/index.js"), "grown index");
}

TEST_F(Lookup, DeletedFileStillExistsButIsNotRead) {
    fs::remove(scratch / "src/index.js");
    // `exists` answers from the index, so true does not promise that a following read succeeds.
    EXPECT_TRUE(assets.exists("/rom/index.js"));
    EXPECT_EQ(read("/rom/index.js"), std::nullopt);
    EXPECT_EQ(assets.sizeOf("/rom/index.js"), 0u);
}

// A destination that is also a host directory shows which reads reach the host.
class HostFallback : public StoreTest {
protected:
    HostFallback()
        : destination((scratch / "virtual").string()) {}

    std::string destination;
};

TEST_F(HostFallback, NewestMountDecidesWithoutFallingBackToOlderMounts) {
    writeFile(scratch / "old/a.txt", "old");
    writeFile(scratch / "new/a.txt", "new");
    ASSERT_EQ(mount(scratch / "old", destination), "");
    ASSERT_EQ(mount(scratch / "new", destination), "");
    EXPECT_EQ(read(destination + "/a.txt"), "new");

    // The newest mount still has the index entry, so the lookup stops there and "old" is not used
    // although that file is intact. Only a host file at the very same path can step in, as the
    // last read shows.
    fs::remove(scratch / "new/a.txt");
    EXPECT_EQ(read(destination + "/a.txt"), std::nullopt);
    writeFile(scratch / "virtual/a.txt", "host");
    EXPECT_EQ(read(destination + "/a.txt"), "host");
}

TEST_F(HostFallback, AbsoluteHostPathsKeepTheirCase) {
    writeFile(scratch / "Upper.txt", "upper");
    EXPECT_EQ(read((scratch / "Upper.txt").string()), "upper");
    // Mounted names ignore case, host paths do not; this line needs a case-sensitive file system.
    EXPECT_EQ(read((scratch / "upper.txt").string()), std::nullopt);
}

TEST_F(HostFallback, AbsolutePathOutsideEveryMountReachesTheHost) {
    if (!fs::is_regular_file("/etc/hostname")) {
        GTEST_SKIP() << "no /etc/hostname on this machine";
    }
    EXPECT_EQ(read("/etc/hostname"), readFile("/etc/hostname"));
}

TEST_F(HostFallback, HostPathsAreNotNormalized) {
    writeFile(scratch / "dir/a.txt", "dotted");
    // The path is handed to the system as it is, so dot segments that are refused in mounts work
    // here.
    EXPECT_EQ(read((scratch / "dir/../dir/./a.txt").string()), "dotted");
}

TEST_F(HostFallback, SpecialHostFilesAreNotRead) {
    // The device and the directory both exist, but only regular files are read from the host.
    EXPECT_EQ(read("/dev/null"), std::nullopt);
    EXPECT_EQ(read(scratch.path().string()), std::nullopt);
}

TEST_F(HostFallback, SizeOfIndexedEmptyFileIgnoresTheHost) {
    writeFile(scratch / "src/empty.txt", "");
    writeFile(scratch / "virtual/empty.txt", "host bytes");
    ASSERT_EQ(mount(scratch / "src", destination), "");
    // The host file of the same name has ten bytes. The indexed size of 0 is a real answer and
    // must not be taken for a miss that sends the query on to the host.
    EXPECT_EQ(assets.sizeOf(destination + "/empty.txt"), 0u);
    EXPECT_EQ(assets.sizeOf((scratch / "virtual/other.txt").string()), 0u);
    writeFile(scratch / "virtual/other.txt", "12345");
    EXPECT_EQ(assets.sizeOf((scratch / "virtual/other.txt").string()), 5u);
}

TEST_F(HostFallback, ExistsReadsWhatOnlyTheHostHolds) {
    writeFile(scratch / "host.txt", "h");
    EXPECT_TRUE(assets.exists((scratch / "host.txt").string()));
    EXPECT_FALSE(assets.exists((scratch / "none.txt").string()));
}

class SearchList : public StoreTest {
protected:
    SearchList() {
        writeFile(scratch / "assets/shaders/x.spv", "from assets");
        writeFile(scratch / "later/shaders/x.spv", "from later");
        writeFile(scratch / "later/only-later.txt", "later");
        writeFile(scratch / "later/empty.txt", "");
        writeZip(scratch / "extra.zip", {{"shaders/x.spv", "from zip"}});
        // The list has two uses: its entries are mounted in order at "/rom", and they become the
        // search list for relative paths. The archive stands first although no host file can be
        // opened below it, so the search has to move on. The second entry ends in a slash, which
        // must not disturb the joining of paths.
        assets.mount({(scratch / "extra.zip").string(), (scratch / "assets").string() + "/",
                      (scratch / "later").string()},
                     "/rom");
    }
};

TEST_F(SearchList, RelativePathsAreReadFromTheFirstEntryThatOpens) {
    EXPECT_EQ(read("shaders/x.spv"), "from assets");
    EXPECT_EQ(read("only-later.txt"), "later");
    EXPECT_EQ(read("missing.txt"), std::nullopt);
    // "shaders" exists in two entries, but as a directory, which is not readable.
    EXPECT_EQ(read("shaders"), std::nullopt);
}

TEST_F(SearchList, MountsStillShadowForVirtualPaths) {
    // The order is reversed here: the last entry is the newest mount and wins, while a relative
    // path takes the first entry that opens.
    EXPECT_EQ(read("/rom/shaders/x.spv"), "from later");
}

TEST_F(SearchList, SizeOfTakesTheFirstEntryWhoseQuerySucceeds) {
    // "from assets" has 11 bytes, "from later" 10 and "from zip" 8, so the number shows which
    // entry answered.
    EXPECT_EQ(assets.sizeOf("shaders/x.spv"), 11u);
    EXPECT_EQ(assets.sizeOf("empty.txt"), 0u);
    EXPECT_TRUE(assets.exists("empty.txt"));
    EXPECT_FALSE(assets.exists("nothing.txt"));
}

class Listing : public StoreTest {};

TEST_F(Listing, SortsByLookupKeyAtAnyDepth) {
    writeFile(scratch / "src/a.txt", "");
    writeFile(scratch / "src/B.txt", "");
    writeFile(scratch / "src/a/x.js", "");
    ASSERT_EQ(mount(scratch / "src"), "");
    // Keys are compared in lower case, so B.txt sorts as "b.txt", after both "a" names; as raw
    // bytes it would come first. '.' (0x2E) precedes '/' (0x2F), which puts a.txt before a/x.js.
    EXPECT_THAT(list("/rom"), ElementsAre("/rom/a.txt", "/rom/a/x.js", "/rom/B.txt"));
    EXPECT_THAT(list("/ROM/A"), ElementsAre("/rom/a/x.js"));
}

TEST_F(Listing, RootListsEveryMountAndNonDirectoriesListNothing) {
    writeFile(scratch / "one/a.txt", "");
    writeZip(scratch / "two.zip", {{"b.txt", ""}});
    ASSERT_EQ(mount(scratch / "one", "/rom"), "");
    ASSERT_EQ(mount(scratch / "two.zip", "/lib"), "");
    EXPECT_THAT(list("/"), ElementsAre("/lib/b.txt", "/rom/a.txt"));
    EXPECT_THAT(list("//"), ElementsAre("/lib/b.txt", "/rom/a.txt"));
    EXPECT_THAT(list("/rom/a.txt"), IsEmpty());
    EXPECT_THAT(list("/nothing"), IsEmpty());
    // A directory matches by whole segments, so "/ro" does not pick up what lies below "/rom".
    EXPECT_THAT(list("/ro"), IsEmpty());
}

TEST_F(Listing, RefusedDirectoryAppendsNothing) {
    writeFile(scratch / "one/a.txt", "");
    ASSERT_EQ(mount(scratch / "one"), "");
    // The filled vector shows that listing appends, and that a refused path neither clears nor
    // changes it.
    std::vector<std::string> paths{"kept"};
    assets.allInPath("rom", paths);
    assets.allInPath("/a/../b", paths);
    EXPECT_THAT(paths, ElementsAre("kept"));
    assets.allInPath("/rom", paths);
    EXPECT_THAT(paths, ElementsAre("kept", "/rom/a.txt"));
}

TEST_F(Listing, NewestMountSpellingWins) {
    writeFile(scratch / "old/Readme.md", "");
    writeFile(scratch / "new/README.md", "");
    ASSERT_EQ(mount(scratch / "old"), "");
    ASSERT_EQ(mount(scratch / "new"), "");
    EXPECT_THAT(list("/rom"), ElementsAre("/rom/README.md"));
}

class Resolvers : public StoreTest {};

TEST_F(Resolvers, AreAskedInOrderAfterTheMountsWithThePathAsGiven) {
    writeFile(scratch / "src/a.txt", "mounted");
    ASSERT_EQ(mount(scratch / "src"), "");
    std::vector<std::string> asked;
    assets.registerExternalResolver([&](std::vector<uint8_t>& out, const std::string& path) {
        asked.push_back("first " + path);
        // These bytes stay in the buffer although the resolver declines. The next one appends '!'
        // and the caller gets "part!", so a resolver must not count on finding the buffer empty.
        out.assign({'p', 'a', 'r', 't'});
        return false;
    });
    assets.registerExternalResolver([&](std::vector<uint8_t>& out, const std::string& path) {
        asked.push_back("second " + path);
        out.push_back('!');
        return path == "/ROM/Virtual";
    });
    assets.registerExternalResolver([&](std::vector<uint8_t>&, const std::string& path) {
        asked.push_back("third " + path);
        return false;
    });
    EXPECT_EQ(read("/rom/A.TXT"), "mounted");
    EXPECT_THAT(asked, IsEmpty());
    EXPECT_EQ(read("/ROM/Virtual"), "part!");
    // The path arrives with its original case, and the third resolver is not asked once the second
    // has accepted.
    EXPECT_THAT(asked, ElementsAre("first /ROM/Virtual", "second /ROM/Virtual"));
}

TEST_F(Resolvers, MayUseTheStoreThemselves) {
    writeFile(scratch / "src/real.txt", "real");
    ASSERT_EQ(mount(scratch / "src"), "");
    assets.registerExternalResolver([this](std::vector<uint8_t>& out, const std::string& path) {
        if (path != "/alias") {
            return false;
        }
        // This adds to the list of resolvers while one of them is running, and the `get` below
        // enters the store again. The outer read has to survive both, so neither a held lock nor
        // an iterator into the list may get in the way.
        assets.registerExternalResolver(
            [](std::vector<uint8_t>&, const std::string&) { return false; });
        return assets.get(out, "/rom/real.txt");
    });
    EXPECT_EQ(read("/alias"), "real");
    EXPECT_TRUE(assets.exists("/alias"));
    // Sizes do not take resolvers into account: the result is 0 although reading the same path
    // gives four bytes.
    EXPECT_EQ(assets.sizeOf("/alias"), 0u);
}

} // namespace
