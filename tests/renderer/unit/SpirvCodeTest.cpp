/*
 * Tests that raw bytes become a SPIR-V module only if they are whole words, start with the magic
 * number, pass validation and have a "main" entry point for the requested stage. The embedded
 * shaders serve as good input, and damaged or mismatched variants of them as bad. A refusal gives
 * no value and puts its reason into an optional string.
 */
#include "renderer/SpirvCode.h"

#include "renderer/EmbeddedShaders.h"
#include "tests/renderer/SpirvSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using TeskTest::magicThenGarbage;
using TeskTest::programBytes;

TEST(SpirvCodeTest, OnlyValidModulesForTheirStagePass) {
    const Bytes vertex = programBytes(Vorel::EmbeddedShaders::vertex_spv);
    const Bytes fragment = programBytes(Vorel::EmbeddedShaders::fragment_spv);
    Bytes truncated = fragment;
    // Removes two whole words, so the size and magic checks still pass and the validator has to
    // notice.
    truncated.resize(truncated.size() - 8);
    // Rows are built to fail one check each. The partial word begins with the right magic bytes in
    // little-endian order, so its five-byte length is what refuses it; the 20-byte row is exactly
    // the five-word SPIR-V header with no instructions after it. The stage rows use valid modules
    // and differ only in the stage asked for.
    const struct {
        const char* name;
        Bytes code;
        VkShaderStageFlagBits stage;
        const char* refusal; // null: accepted
    } cases[] = {
        {"vertex program", vertex, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {"per-draw vertex program", programBytes(Vorel::EmbeddedShaders::draw_vertex_spv),
         VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {"fragment program", fragment, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {"mask program", programBytes(Vorel::EmbeddedShaders::mask_fragment_spv),
         VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
        {"empty", {}, VK_SHADER_STAGE_VERTEX_BIT, "not a whole number of 32-bit words"},
        {"partial word", {0x03, 0x02, 0x23, 0x07, 0x00}, VK_SHADER_STAGE_VERTEX_BIT,
         "not a whole number of 32-bit words"},
        {"no magic", {1, 2, 3, 4, 5, 6, 7, 8}, VK_SHADER_STAGE_VERTEX_BIT, "no SPIR-V magic number"},
        {"magic and garbage", magicThenGarbage(400), VK_SHADER_STAGE_FRAGMENT_BIT, ""},
        {"header only", Bytes(fragment.begin(), fragment.begin() + 20), VK_SHADER_STAGE_FRAGMENT_BIT,
         ""},
        {"truncated", truncated, VK_SHADER_STAGE_FRAGMENT_BIT, ""},
        {"vertex program as fragment", vertex, VK_SHADER_STAGE_FRAGMENT_BIT,
         "no \"main\" entry point for the shader stage it is loaded for"},
        {"fragment program as vertex", fragment, VK_SHADER_STAGE_VERTEX_BIT,
         "no \"main\" entry point for the shader stage it is loaded for"},
        {"unsupported stage", fragment, VK_SHADER_STAGE_COMPUTE_BIT,
         "no \"main\" entry point for the shader stage it is loaded for"},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a reason left from an earlier one cannot satisfy the checks
        // below.
        std::string refusal;
        const auto code = Vorel::SpirvCode::fromBytes(c.code, c.stage, &refusal);
        // Prints the reason too, which explains a good module that was refused.
        EXPECT_EQ(code.has_value(), c.refusal == nullptr) << c.name << ": " << refusal;
        if (!c.refusal)
            continue;
        // An empty expectation: any validator diagnostic.
        if (*c.refusal)
            EXPECT_EQ(refusal, c.refusal) << c.name;
        else
            EXPECT_FALSE(refusal.empty()) << c.name;
    }
    // The reason may be left out by callers who only need to know whether the module was accepted.
    const auto accepted = Vorel::SpirvCode::fromBytes(vertex, VK_SHADER_STAGE_VERTEX_BIT);
    // Stops here on failure, because the lines below dereference the value.
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->words().front(), Vorel::SpirvCode::magic);
    // Four bytes to a word: nothing was dropped or padded in the conversion.
    EXPECT_EQ(accepted->words().size() * 4, vertex.size());
}

} // namespace
