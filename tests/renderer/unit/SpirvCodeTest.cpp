#include "renderer/SpirvCode.h"

#include "renderer/EmbeddedShaders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SpirvCodeTest, AcceptsOnlyWholeWordsStartingWithTheMagic) {
    const std::vector<uint8_t> good{0x03, 0x02, 0x23, 0x07, 0, 0, 1, 0};
    const auto code = Vorel::SpirvCode::fromBytes(good);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->words().front(), Vorel::SpirvCode::magic);
    EXPECT_FALSE(Vorel::SpirvCode::fromBytes({}).has_value());
    EXPECT_FALSE(Vorel::SpirvCode::fromBytes(std::vector<uint8_t>(good.begin(), good.end() - 1))
                     .has_value());
    EXPECT_FALSE(
        Vorel::SpirvCode::fromBytes(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}).has_value());
    // The built-in programs pass the same check.
    for (const auto program :
         {Vorel::EmbeddedShaders::vertex_spv, Vorel::EmbeddedShaders::fragment_spv,
          Vorel::EmbeddedShaders::mask_fragment_spv})
        EXPECT_TRUE(Vorel::SpirvCode::fromBytes(program).has_value());
}

} // namespace
