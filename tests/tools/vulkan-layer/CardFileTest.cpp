/*
 * Reads card descriptions through an open descriptor and checks both the parsed result and the
 * error text. Each test writes a file in a temporary directory of its own and opens it, and
 * TearDown closes the descriptor and removes the directory. CardFile::read gives an empty result
 * on failure and puts the reason in the string passed to it.
 */
#include "tools/vulkan-layer/CardFile.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace TeskVulkanLayer {
namespace {

class VulkanLayerCardFileTest : public ::testing::Test {
protected:
    // The process id and test name keep tests that run at the same time out of each other's files.
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("tesk-card-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path cardPath = directory / "card0";
    int descriptor = -1;

    void SetUp() override { std::filesystem::create_directories(directory); }
    void TearDown() override {
        // A test that never opened the file, or failed to, leaves -1 here and there is nothing to
        // close.
        if (descriptor >= 0)
            ::close(descriptor);
        std::filesystem::remove_all(directory);
    }

    // Truncating rewrites the same file, so a descriptor opened earlier still refers to it. The
    // temporary stream is flushed and closed at the end of the statement, before the next read.
    void write(const std::string& text) { std::ofstream(cardPath, std::ios::trunc) << text; }
    void open() { descriptor = ::open(cardPath.c_str(), O_RDONLY | O_CLOEXEC); }
};

TEST_F(VulkanLayerCardFileTest, SeesACardRewrittenAfterItsDescriptorWasOpened) {
    write("");
    open();
    ASSERT_GE(descriptor, 0);
    std::string error;
    const auto empty = CardFile::read(descriptor, error);
    ASSERT_TRUE(empty) << error;
    // Only the descriptor was passed in, so the path has to be found from it.
    EXPECT_EQ(empty->path, cardPath.string());
    EXPECT_TRUE(empty->description.connectors.empty());

    write("connector id=3 type=11 index=1 state=connected size=1x1\n");
    const auto rewritten = CardFile::read(descriptor, error);
    ASSERT_TRUE(rewritten) << error;
    EXPECT_NE(rewritten->description.findConnector(3), nullptr);
}

TEST_F(VulkanLayerCardFileTest, NamesWhatCannotBeRead) {
    std::string error;
    EXPECT_FALSE(CardFile::read(-1, error));
    EXPECT_THAT(error, ::testing::HasSubstr("descriptor -1 is not open"));

    // An id of 0 is malformed, so the file opens but its text is refused; the message puts the
    // path before the parser's line number.
    write("connector id=0\n");
    open();
    EXPECT_FALSE(CardFile::read(descriptor, error));
    EXPECT_THAT(error, ::testing::HasSubstr(cardPath.string() + ": line 1: "));
}

} // namespace
} // namespace TeskVulkanLayer
