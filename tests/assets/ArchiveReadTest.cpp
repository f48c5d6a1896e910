/*
 * Checks reading members of zip archives through the asset store: intact ones, damaged ones, ones
 * whose recorded size is false, and many at once. Each test writes an archive into the scratch
 * directory, may patch its bytes, and only then mounts it, so the store meets the damage from the
 * start. A failed read has to be told apart from an empty member, which reads successfully as zero
 * bytes.
 */
#include "StoreFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace StoreTesting;
using ::testing::IsEmpty;

// Builds repeatable bytes that depend on position, so a shifted or mixed-up read shows. With seed
// 'a' (97), byte 0 is 97 and byte 7 is 97 + 217 + 1 = 315, which wraps to 59. The i / 7 term keeps
// the pattern from simply repeating every 256 bytes.
std::string patterned(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + i * 31 + i / 7);
    }
    return bytes;
}

class ArchiveRead : public StoreTest {
protected:
    fs::path zip() const { return scratch / "pack.zip"; }
};

TEST_F(ArchiveRead, ReadsStoredDeflatedAndEmptyMembers) {
    const std::string large = patterned(300000, 'a');
    writeZip(zip(),
             {{"stored.bin", "stored bytes", true}, {"deflated.bin", large}, {"empty.txt", ""}});
    ASSERT_EQ(mount(zip()), "");
    EXPECT_EQ(read("/rom/stored.bin"), "stored bytes");
    // The member was written in lower case, so this also checks that lookup ignores case.
    EXPECT_EQ(read("/rom/DEFLATED.BIN"), large);
    EXPECT_EQ(read("/rom/empty.txt"), "");
    EXPECT_EQ(assets.sizeOf("/rom/deflated.bin"), large.size());
    EXPECT_EQ(assets.sizeOf("/rom/empty.txt"), 0u);
}

TEST_F(ArchiveRead, ArchiveStaysReadableAfterItsFileIsReplaced) {
    writeZip(zip(), {{"a.txt", "kept open"}});
    ASSERT_EQ(mount(zip()), "");
    fs::remove(zip());
    EXPECT_EQ(read("/rom/a.txt"), "kept open");
}

// A member that cannot be delivered intact is a failed read with an empty
// buffer, never a padded or partial one.
TEST_F(ArchiveRead, DamagedMemberIsAFailedReadWithAnEmptyBuffer) {
    writeZip(zip(), {{"bad.txt", "payload-to-damage", true}});
    // The member is stored uncompressed, so its text can be found in the file. The replacement has
    // the same length, which leaves offsets and sizes right and only the content at odds with the
    // recorded checksum.
    patchFile(zip(), "payload-to-damage", "payload-TO-damage");
    ASSERT_EQ(mount(zip()), "");
    // Old content in the buffer shows that a failed read clears it rather than leaving it alone.
    std::vector<uint8_t> bytes{'s', 't', 'a', 'l', 'e'};
    EXPECT_FALSE(assets.get(bytes, "/rom/bad.txt"));
    EXPECT_THAT(bytes, IsEmpty());
    EXPECT_EQ(assets.getTextAsset("/rom/bad.txt"), "");
    // Existence depends on the archive's listing, not on whether the content can be read.
    EXPECT_TRUE(assets.exists("/rom/bad.txt"));
}

TEST_F(ArchiveRead, DamagedNewerMemberDoesNotFallBackToOlderMounts) {
    writeFile(scratch / "dir/bad.txt", "older");
    writeZip(zip(), {{"bad.txt", "payload-to-damage", true}});
    patchFile(zip(), "payload-to-damage", "payload-TO-damage");
    ASSERT_EQ(mount(scratch / "dir"), "");
    ASSERT_EQ(mount(zip()), "");
    // The archive was mounted last and so hides the directory; its failure must not bring back
    // "older".
    EXPECT_EQ(read("/rom/bad.txt"), std::nullopt);
}

struct SizeClaim {
    const char* name;
    bool stored;
    uint32_t recordedSize;
};

// GoogleTest prints the parameter with this, so a failure shows the claim's name instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const SizeClaim& claim) {
    return out << claim.name;
}

class RecordedSizeMismatch : public ArchiveRead, public ::testing::WithParamInterface<SizeClaim> {};

// Includes a claim of almost 4 GiB for a few bytes: reading must neither
// reserve that much nor hand back anything.
TEST_P(RecordedSizeMismatch, IsAFailedRead) {
    const std::string content = patterned(4000, 'q');
    writeZip(zip(), {{"member.bin", content, GetParam().stored}});
    patchRecordedSize(zip(), "member.bin", GetParam().recordedSize);
    ASSERT_EQ(mount(zip()), "");
    // The size query repeats the recorded number; the mismatch comes out only when the 4000 real
    // bytes are read.
    EXPECT_EQ(assets.sizeOf("/rom/member.bin"), GetParam().recordedSize);
    std::vector<uint8_t> bytes{'s'};
    EXPECT_FALSE(assets.get(bytes, "/rom/member.bin"));
    EXPECT_THAT(bytes, IsEmpty());
}

// The claims of 10 and 5000 lie on either side of the real 4000 bytes, for both storage methods.
INSTANTIATE_TEST_SUITE_P(Claims, RecordedSizeMismatch,
                         ::testing::Values(SizeClaim{"StoredShorter", true, 10},
                                           SizeClaim{"StoredLonger", true, 5000},
                                           SizeClaim{"StoredHuge", true, 0xFFFFFFF0u},
                                           SizeClaim{"DeflatedShorter", false, 10},
                                           SizeClaim{"DeflatedLonger", false, 5000},
                                           SizeClaim{"DeflatedHuge", false, 0xFFFFFFF0u},
                                           SizeClaim{"DeflatedZero", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveRead, ConcurrentReadsOfOneArchiveGetTheirOwnMembers) {
    constexpr int memberCount = 8;
    std::vector<Member> members;
    for (int i = 0; i < memberCount; ++i) {
        // Appended rather than "m" + number: GCC 12 warns wrongly (restrict)
        // about such a concatenation in optimised builds.
        std::string name = "m";
        name += std::to_string(i);
        // Sizes run from 20000 to 27000 bytes and each member has its own seed, so a swapped
        // member differs in length as well as content.
        members.push_back({name, patterned(20000 + i * 1000, static_cast<char>(i))});
    }
    writeZip(zip(), members);
    writeFile(scratch / "dir/plain.txt", "plain");
    ASSERT_EQ(mount(zip()), "");
    ASSERT_EQ(mount(scratch / "dir", "/dir"), "");

    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int thread = 0; thread < memberCount; ++thread) {
        // The index is captured by value because the loop changes it while threads run; the rest
        // outlives them, as they are joined below.
        readers.emplace_back([&, thread] {
            for (int round = 0; round < 20; ++round) {
                // Within one round number every thread picks a different member: in round 1,
                // thread 0 reads member 1 and thread 7 wraps to member 0. Twenty rounds take each
                // thread through all eight at least twice.
                const Member& member = members[(thread + round) % memberCount];
                // Appended, as the names above.
                std::string path = "/rom/";
                path += member.name;
                if (read(path) != member.content || read("/dir/plain.txt") != "plain") {
                    // Mismatches are counted here and asserted once after the joins, when no
                    // reader can still add to them.
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
