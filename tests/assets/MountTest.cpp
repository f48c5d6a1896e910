/*
 * Checks the ways to mount content: a single path, a list of sources, the archive appended to the
 * program, a directory beside the program, and an archive within a byte range of a file. The calls
 * for a single source return a bool and fill an optional error string, while the list form logs
 * its failures and goes on. When several things are wrong, the tests fix which error is reported,
 * for example the destination before the source. A failed mount must add nothing, which the cases
 * confirm by listing "/" afterwards.
 */
#include "StoreFixture.h"
#include "app/Logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace StoreTesting;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The expected texts are written out here and compared in full, so a change of wording in the
// store makes these tests fail.
constexpr const char* invalidDestination = "invalid mount destination";
constexpr const char* missingSource = "source does not exist";
constexpr const char* specialSource = "source is neither a directory nor a regular file";
constexpr const char* unknownExecutable = "could not determine the application executable path";
constexpr const char* notRelative =
    "adjacent mount path must be relative and cannot contain parent traversal";

class MountPath : public StoreTest {
protected:
    MountPath() { writeFile(scratch / "content/a.js", "a"); }
};

TEST_F(MountPath, RootDestinationPutsFilesDirectlyBelowRoot) {
    ASSERT_EQ(mount(scratch / "content", "/"), "");
    // The root destination adds no second slash: the key is "/a.js".
    EXPECT_EQ(read("/a.js"), "a");
}

TEST_F(MountPath, DestinationIsNormalized) {
    ASSERT_EQ(mount(scratch / "content", "/rom/"), "");
    ASSERT_EQ(mount(scratch / "content", "//lib//"), "");
    EXPECT_THAT(list("/"), ElementsAre("/lib/a.js", "/rom/a.js"));
}

TEST_F(MountPath, RefusedDestinationIsReportedBeforeTheSourceIsExamined) {
    for (const std::string destination : {"rom", "", "/rom/../x", "/x:y", "/a\\b"}) {
        EXPECT_EQ(mount(scratch / "content", destination), invalidDestination) << destination;
        // The missing source gets the same answer as the existing one, which shows that the
        // destination is checked first. The refused forms are a relative path, an empty one, a
        // parent segment, a colon and a backslash.
        EXPECT_EQ(mount(scratch / "missing", destination), invalidDestination) << destination;
    }
    EXPECT_THAT(list("/"), IsEmpty());
}

TEST_F(MountPath, MissingSourceAndDanglingLinkDoNotExist) {
    // The link itself exists, but the source is judged by what it points to, so it counts as
    // missing.
    fs::create_symlink(scratch / "nowhere", scratch / "dangling");
    EXPECT_EQ(mount(scratch / "missing"), missingSource);
    EXPECT_EQ(mount(scratch / "dangling"), missingSource);
}

TEST_F(MountPath, SpecialFilesAreRefused) {
    // With no writer, opening this FIFO for reading would block, so the type of the source has to
    // be checked before it is opened.
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(mount("/dev/null"), specialSource);
    EXPECT_EQ(mount(scratch / "fifo"), specialSource);
}

TEST_F(MountPath, LinksAreFollowedToDirectoriesAndArchives) {
    writeZip(scratch / "pack.zip", {{"z.js", "zipped"}});
    fs::create_directory_symlink(scratch / "content", scratch / "dir-link");
    fs::create_symlink(scratch / "pack.zip", scratch / "zip-link");
    // A link given as the source is followed, whereas links found inside a mounted directory are
    // left out.
    ASSERT_EQ(mount(scratch / "dir-link"), "");
    ASSERT_EQ(mount(scratch / "zip-link"), "");
    // Both sources share "/rom". The newer mount hides only files of the same name, so a.js from
    // the first one remains readable.
    EXPECT_EQ(read("/rom/a.js"), "a");
    EXPECT_EQ(read("/rom/z.js"), "zipped");
}

TEST_F(MountPath, FileWithoutArchiveFailsWithTheReaderText) {
    writeFile(scratch / "plain.txt", std::string(100, 'x'));
    writeFile(scratch / "tiny.txt", "short");
    writeFile(scratch / "empty.txt", "");
    // A ZIP end record takes at least 22 bytes. The file of 100 bytes is long enough to be
    // searched and fails there; those of 5 and 0 bytes are turned down for their size.
    EXPECT_EQ(mount(scratch / "plain.txt"), "failed finding central directory");
    EXPECT_EQ(mount(scratch / "tiny.txt"), "not a ZIP archive");
    EXPECT_EQ(mount(scratch / "empty.txt"), "not a ZIP archive");
    EXPECT_THAT(list("/"), IsEmpty());
}

TEST_F(MountPath, SuccessClearsAnOlderErrorText) {
    std::string error = "older text";
    EXPECT_TRUE(assets.mountPath((scratch / "content").string(), "/rom", &error));
    // A caller may reuse one string for several mounts, because success empties it.
    EXPECT_EQ(error, "");
}

TEST_F(MountPath, NullErrorPointerIsAccepted) {
    EXPECT_FALSE(assets.mountPath((scratch / "missing").string(), "/rom", nullptr));
    EXPECT_TRUE(assets.mountPath((scratch / "content").string(), "/rom", nullptr));
}

TEST_F(MountPath, SameSourceTwiceGivesTwoMountsAndNewestWins) {
    writeFile(scratch / "second/a.js", "second");
    ASSERT_EQ(mount(scratch / "content"), "");
    // Mounting the same source again is not an error; lookups give the same content.
    ASSERT_EQ(mount(scratch / "content"), "");
    EXPECT_EQ(read("/rom/a.js"), "a");
    ASSERT_EQ(mount(scratch / "second"), "");
    EXPECT_EQ(read("/rom/a.js"), "second");
}

TEST_F(MountPath, FailedIndexingAddsNoneOfTheGoodFiles) {
    // The order of a directory walk is not fixed. With fifty good files it is very likely that
    // some are met before a:b.js, so the test would notice entries that were kept from a walk that
    // failed.
    for (int i = 0; i < 50; ++i) {
        writeFile(scratch / "bad/dir" / ("good" + std::to_string(i) + ".js"), "good");
    }
    writeFile(scratch / "bad/dir/a:b.js", "bad");
    // Members are stored in the order given, so the two good ones come before the bad one.
    writeZip(scratch / "bad.zip", {{"good1.js", "1"}, {"good2.js", "2"}, {"../evil.js", "x"}});
    EXPECT_THAT(mount(scratch / "bad"), StartsWith("directory contains an unsafe asset path: "));
    EXPECT_THAT(mount(scratch / "bad.zip"), StartsWith("archive contains an unsafe asset path: "));
    EXPECT_FALSE(assets.exists("/rom/dir/good1.js"));
    EXPECT_FALSE(assets.exists("/rom/good1.js"));
    EXPECT_THAT(list("/"), IsEmpty());
}

// Captures the rows that the list form of mounting logs.
class MountList : public StoreTest {
protected:
    // The logger is shared by the whole process, so it is replaced for one test and put back in
    // the destructor.
    MountList() { Logger::instance = std::make_shared<Logger>(nullptr); }
    ~MountList() override { Logger::instance = previous; }

    std::vector<std::string> loggedErrors() {
        std::vector<std::string> texts;
        for (const Logger::LogRow& row : Logger::instance->drainBuffer()) {
            EXPECT_EQ(row.level, Logger::Level::Error);
            texts.push_back(row.text);
        }
        return texts;
    }

    // Initialized before the constructor body runs, so it holds the logger from before the swap.
    std::shared_ptr<Logger> previous = Logger::instance;
};

TEST_F(MountList, MountsExistingSourcesInOrderAndSkipsMissingOnesSilently) {
    writeFile(scratch / "one/a.txt", "one");
    writeFile(scratch / "two/a.txt", "two");
    assets.mount(
        {(scratch / "one").string(), (scratch / "missing").string(), (scratch / "two").string()},
        "/rom");
    // The sources are mounted in list order, so the last one is the newest and wins. The missing
    // one in between leaves no log row, although `mountPath` would report it as an error.
    EXPECT_EQ(read("/rom/a.txt"), "two");
    EXPECT_THAT(loggedErrors(), IsEmpty());
}

TEST_F(MountList, LogsEachFailureAndGoesOn) {
    writeFile(scratch / "colon/a:b.txt", "bad");
    writeFile(scratch / "colon/fine.txt", "fine");
    writeFile(scratch / "good/g.txt", "good");
    const std::string colon = (scratch / "colon").string();
    // The message repeats the destination as it was given, with two slashes, while the mounted
    // files appear under the normalized "/rom".
    assets.mount({colon, (scratch / "good").string()}, "//rom");
    EXPECT_THAT(loggedErrors(),
                ElementsAre("Did not mount " + colon +
                            " at //rom: directory contains an unsafe asset path: a:b.txt."));
    EXPECT_THAT(list("/"), ElementsAre("/rom/g.txt"));
}

TEST_F(MountList, EmptyListMountsNothingAndEmptiesTheSearchList) {
    writeFile(scratch / "base/rel.txt", "rel");
    assets.mount({(scratch / "base").string()}, "/rom");
    ASSERT_EQ(read("rel.txt"), "rel");
    // Each call replaces the search list, even with an empty one, so "rel.txt" is no longer found.
    assets.mount({}, "/other");
    EXPECT_EQ(read("rel.txt"), std::nullopt);
    EXPECT_THAT(list("/other"), IsEmpty());
}

TEST(MountSelf, UnknownExecutablePathFails) {
    // An empty path stands for an executable that could not be determined.
    Vorel::Assets assets{std::string()};
    std::string error;
    EXPECT_FALSE(assets.mountSelf("/rom", &error));
    EXPECT_EQ(error, unknownExecutable);
    EXPECT_FALSE(assets.mountSelf("/rom", nullptr));
}

TEST(MountSelf, DefaultConstructorReadsTheRunningExecutable) {
    const Vorel::Assets assets;
    // On Linux this link names the running program, which here is the test binary.
    EXPECT_EQ(assets.applicationDirectory(),
              fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(MountSelf, ApplicationDirectoryIsTheExecutablesParent) {
    // The directory is taken from the text of the path; no such program has to exist.
    EXPECT_EQ(Vorel::Assets("/opt/shell/bin/app").applicationDirectory(), "/opt/shell/bin");
    EXPECT_EQ(Vorel::Assets(std::string()).applicationDirectory(), "");
}

class MountSelfArchive : public StoreTest {};

TEST_F(MountSelfArchive, ArchiveAppendedToTheProgramIsMounted) {
    // The comment is 18 bytes long and follows the 22 bytes of the end record, which therefore
    // starts 40 bytes before the end of the file and has to be searched for.
    writeZip(scratch / "pack.zip", {{"index.js", "export default 1;"}}, "a trailing comment");
    // The program part holds a stray end-record signature that must be passed over.
    const std::string program = "\x7f"
                                "ELF" +
                                std::string(5000, '\x01') + std::string("PK\x05\x06", 4) +
                                std::string(3000, '\x02');
    // The program part has 4 + 5000 + 4 + 3000 = 8008 bytes. Offsets in the archive count from its
    // own start, so each is 8008 too small when measured from the start of this file, and the
    // reader has to make up for that.
    writeFile(scratch / "app", program + readFile(scratch / "pack.zip"));
    Vorel::Assets self((scratch / "app").string());
    std::string error = "stale";
    ASSERT_TRUE(self.mountSelf("/rom", &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(self.getTextAsset("/rom/index.js"), "export default 1;");
}

TEST_F(MountSelfArchive, ProgramWithoutArchiveFails) {
    // An archive comment has at most 65535 bytes, so an end record starts no more than 65557 bytes
    // before the end of a file. These 70000 bytes fill that whole stretch without a signature.
    writeFile(scratch / "app", std::string(70000, '\x01'));
    Vorel::Assets self((scratch / "app").string());
    std::string error;
    EXPECT_FALSE(self.mountSelf("/rom", &error));
    EXPECT_EQ(error, "failed finding central directory");
}

struct AdjacentCase {
    std::string relativePath;
    // Empty when the mount succeeds.
    std::string error;
};

// GoogleTest prints the parameter of a failed case with this operator. It has to be in the
// namespace of the type to be found.
std::ostream& operator<<(std::ostream& out, const AdjacentCase& row) {
    return out << '"' << row.relativePath << '"';
}

class MountAdjacent : public StoreTest, public ::testing::WithParamInterface<AdjacentCase> {
protected:
    // Only the directories are created. The program "bin/app" itself is never written, because its
    // path is needed just for the parent directory.
    MountAdjacent() {
        writeFile(scratch / "bin/assets/marker.txt", "assets");
        writeFile(scratch / "bin/..b/marker.txt", "dots");
    }
};

TEST_P(MountAdjacent, MountsBesideTheExecutableOrRefuses) {
    Vorel::Assets adjacent((scratch / "bin/app").string());
    // The old text shows that the call sets the string on success too.
    std::string error = "stale";
    const bool mounted = adjacent.mountAdjacent(GetParam().relativePath, "/rom", &error);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(mounted, GetParam().error.empty());
    if (mounted) {
        EXPECT_FALSE(adjacent.getTextAsset("/rom/marker.txt").empty());
    }
}

// Parent traversal means a whole ".." segment, so the directory named "..b" is accepted.
// "assets/../assets" is refused although it ends up inside. Single dots are allowed in this path,
// unlike in a mount destination.
INSTANTIATE_TEST_SUITE_P(Paths, MountAdjacent,
                         ::testing::Values(AdjacentCase{"assets", ""}, AdjacentCase{"./assets", ""},
                                           AdjacentCase{"assets/", ""},
                                           AdjacentCase{"./assets/.", ""}, AdjacentCase{"..b", ""},
                                           AdjacentCase{"missing", missingSource},
                                           AdjacentCase{"../data", notRelative},
                                           AdjacentCase{"assets/../assets", notRelative},
                                           AdjacentCase{"/data", notRelative},
                                           AdjacentCase{"", notRelative}));

TEST(MountAdjacentWithoutExecutable, RelativePathErrorComesFirst) {
    Vorel::Assets assets{std::string()};
    std::string error;
    // The executable is unknown in both calls, yet the first one reports the bad path, so that
    // check comes first.
    EXPECT_FALSE(assets.mountAdjacent("/abs", "/rom", &error));
    EXPECT_EQ(error, notRelative);
    EXPECT_FALSE(assets.mountAdjacent("assets", "/rom", &error));
    EXPECT_EQ(error, unknownExecutable);
}

// This runs once and without a parameter, so `GetParam` must not be called here.
TEST_F(MountAdjacent, ChecksTheDestination) {
    Vorel::Assets adjacent((scratch / "bin/app").string());
    std::string error;
    EXPECT_FALSE(adjacent.mountAdjacent("assets", "rom", &error));
    EXPECT_EQ(error, invalidDestination);
}

class MountArchiveRange : public StoreTest {
protected:
    MountArchiveRange() {
        writeZip(scratch / "pack.zip", {{"r.txt", "ranged"}});
        archive = readFile(scratch / "pack.zip");
        // The archive occupies the bytes from 100 up to 100 + archive.size(), with 40 bytes of
        // other data behind it.
        writeFile(scratch / "blob", std::string(100, 'h') + archive + std::string(40, 't'));
    }

    std::string mountRange(const std::string& source, uint64_t offset, uint64_t size,
                           const std::string& destination = "/rom") {
        std::string error = "stale";
        const bool mounted = assets.mountArchiveRange(source, offset, size, destination, &error);
        // The string starts out filled, so a call that succeeds without clearing it, or fails with
        // an empty text, is caught here.
        EXPECT_EQ(mounted, error.empty()) << error;
        return error;
    }

    std::string blob() const { return (scratch / "blob").string(); }

    std::string archive;
};

TEST_F(MountArchiveRange, MountsTheArchiveInsideTheRange) {
    // Offsets in the archive count from the start of the range, and the size keeps the 40 trailing
    // bytes out of the search for the end record.
    ASSERT_EQ(mountRange(blob(), 100, archive.size()), "");
    EXPECT_EQ(read("/rom/r.txt"), "ranged");
}

TEST_F(MountArchiveRange, ZeroSizeFromOffsetZeroIsTheWholeFile) {
    writeFile(scratch / "prefixed", std::string(100, 'h') + archive);
    // A size of 0 means everything from the offset to the end of the file. The 100 leading bytes
    // are still there, so the archive has to be located from its end.
    ASSERT_EQ(mountRange((scratch / "prefixed").string(), 0, 0), "");
    EXPECT_EQ(read("/rom/r.txt"), "ranged");
}

TEST_F(MountArchiveRange, RangeErrors) {
    const uint64_t blobSize = fs::file_size(blob());
    EXPECT_EQ(mountRange(blob(), blobSize + 1, 0), "archive range lies outside the source file");
    // This range ends 10 bytes past the end of the file. In the next call offset and size cannot
    // be added without wrapping round in 64 bits, and it must still be refused.
    EXPECT_EQ(mountRange(blob(), 10, blobSize), "archive range lies outside the source file");
    EXPECT_EQ(mountRange(blob(), UINT64_MAX, UINT64_MAX),
              "archive range lies outside the source file");
    // The first 50 bytes are all 'h': enough to search, but without an end record. The 21 bytes of
    // the next range are one short of the smallest possible record.
    EXPECT_EQ(mountRange(blob(), 0, 50), "failed finding central directory");
    EXPECT_EQ(mountRange(blob(), 100, 21), "not a ZIP archive");
    // An offset equal to the file size is still inside the limits. It leaves zero bytes, so the
    // range is too small for an archive and not out of bounds.
    EXPECT_EQ(mountRange(blob(), blobSize, 0), "not a ZIP archive");
    EXPECT_EQ(mountRange(blob(), 100, archive.size(), "rom"), invalidDestination);
    // A missing file is reported with the system's error text here, not with the "source does not
    // exist" of `mountPath`.
    EXPECT_EQ(mountRange((scratch / "missing").string(), 0, 0),
              "could not stat archive: No such file or directory");
    EXPECT_THAT(list("/"), IsEmpty());
}

} // namespace
