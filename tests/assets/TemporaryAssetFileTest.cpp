/*
 * Checks that writeTemporaryAssetFile either leaves a complete file or none, by passing it
 * scripted write, fsync and close calls. The script keeps its state in static members because
 * plain function pointers carry no context, so the fixture resets them before each test. The files
 * land in a private temporary directory, where a leftover is easy to find.
 */
#include "assets/TemporaryAssetFile.h"

#include "AssetFixtureFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Vorel::TemporaryFileCalls;
using Vorel::Testing::PrivateTemporaryDirectory;
using Vorel::Testing::readFile;
using Vorel::Testing::ScratchDirectory;

// Scripted system calls: the first write is interrupted by a signal and every
// later one writes at most two bytes; fsync and close fail on request.
struct FaultScript {
    static inline int writes = 0;
    static inline bool failFsync = false;
    static inline bool failClose = false;

    static ssize_t write(int descriptor, const void* data, size_t size) {
        if (writes++ == 0) {
            // The interruption has to be retried: treating this -1 as fatal would make create
            // return an empty name.
            errno = EINTR;
            return -1;
        }
        return ::write(descriptor, data, size < 2 ? size : 2);
    }
    // Zero bytes without an error is no progress, so a writer that merely retried would loop
    // forever.
    static ssize_t writeNothing(int, const void*, size_t) { return 0; }
    static int fsync(int descriptor) {
        ::fsync(descriptor);
        return failFsync ? (errno = EIO, -1) : 0;
    }
    static int close(int descriptor) {
        ::close(descriptor);
        return failClose ? (errno = EIO, -1) : 0;
    }
};

class TemporaryAssetFile : public ::testing::Test {
protected:
    TemporaryAssetFile() {
        FaultScript::writes = 0;
        FaultScript::failFsync = false;
        FaultScript::failClose = false;
    }

    std::string create(ssize_t (*write)(int, const void*, size_t) = FaultScript::write) {
        return Vorel::writeTemporaryAssetFile(bytes,
                                              {write, FaultScript::fsync, FaultScript::close});
    }

    std::vector<std::string> files() const { return temporaryDirectory.filesNamed("tesk-ff-"); }

    const std::vector<uint8_t> bytes{'a', 's', 's', 'e', 't'};
    // Must precede temporaryDirectory, whose initializer uses its path.
    ScratchDirectory scratch;
    PrivateTemporaryDirectory temporaryDirectory{scratch.path() / "tmp"};
};

TEST_F(TemporaryAssetFile, InterruptedAndShortWritesAreContinued) {
    const std::string name = create();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(readFile(name), "asset");
    // One interrupted call, then 2, 2 and 1 bytes make up the five of "asset".
    EXPECT_EQ(FaultScript::writes, 4);
}

TEST_F(TemporaryAssetFile, AnyFailureToFinishTheFileRemovesIt) {
    struct Case {
        const char* name;
        ssize_t (*write)(int, const void*, size_t);
        bool failFsync;
        bool failClose;
    };
    for (const Case& fault : {Case{"write of nothing", FaultScript::writeNothing, false, false},
                              Case{"fsync", FaultScript::write, true, false},
                              Case{"close", FaultScript::write, false, true}}) {
        // Restarting the count gives each case that uses the scripted write its interruption
        // again.
        FaultScript::writes = 0;
        FaultScript::failFsync = fault.failFsync;
        FaultScript::failClose = fault.failClose;
        EXPECT_EQ(create(fault.write), "") << fault.name;
        EXPECT_TRUE(files().empty()) << fault.name;
    }
}

TEST_F(TemporaryAssetFile, TheRealCallsWriteTheFile) {
    const std::string name = Vorel::writeTemporaryAssetFile(bytes);
    EXPECT_EQ(files().size(), 1u);
    EXPECT_EQ(readFile(name), "asset");
}

} // namespace
