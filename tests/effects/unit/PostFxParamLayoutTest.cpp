/*
 * Pins down how the parameters of a pass become a block of bytes for the shader: which slot a name
 * gets, how a value fills the four words of a slot, and what is logged when a name finds no slot.
 * A layout is built once from the names of a pass; later writes take the current values from the
 * pass and put each at the slot of its name. Log lines are checked by capturing stderr around the
 * calls.
 */
#include "effects/PostFxParamLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Vorel::PostFxParamLayout;

// Slots depend on names alone, so each name simply gets the float 1.0. The id "p" turns up again
// in the expected log lines.
Vorel::PostFxPass passWith(const std::vector<std::string>& names) {
    Vorel::PostFxPass pass;
    pass.id = "p";
    for (const std::string& name : names)
        pass.params.emplace(name, 1.0f);
    return pass;
}

std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The slot of each name, or -1 for none.
std::vector<int> slotsOf(const PostFxParamLayout& layout, const std::vector<std::string>& names) {
    std::vector<int> slots;
    for (const std::string& name : names) {
        const auto slot = layout.slotOf(name);
        slots.push_back(slot ? static_cast<int>(*slot) : -1);
    }
    return slots;
}

TEST(PostFxParamLayoutTest, NamesTakeSlotsInByteOrder) {
    const struct {
        std::vector<std::string> names;
        // Entry i is the slot of names[i] as given, not as sorted: "b", "a", "aa" sort as a, aa,
        // b, which makes 2, 0, 1.
        std::vector<int> slots;
    } rows[] = {
        {{"b", "a"}, {1, 0}},
        {{"b", "a", "aa"}, {2, 0, 1}},
        // Upper case before lower case, and a byte above 0x7f after both.
        {{"\xc3\xa9", "a", "Z"}, {2, 1, 0}},
        {{}, {}},
    };
    for (const auto& row : rows) {
        ::testing::internal::CaptureStderr();
        const PostFxParamLayout layout(passWith(row.names));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(slotsOf(layout, row.names), row.slots);
    }
}

TEST(PostFxParamLayoutTest, TheSeventeenthNameIsReportedOnceBuiltAndAtEveryReportedWrite) {
    std::vector<std::string> names;
    // 'a' to 'q' makes 17 names for 16 slots, and 'q' sorts last, so it is the one left out.
    for (char c = 'a'; c <= 'q'; ++c)
        names.emplace_back(1, c);
    const Vorel::PostFxPass pass = passWith(names);
    ::testing::internal::CaptureStderr();
    const PostFxParamLayout layout(pass);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[postfx] Pass p exceeds max param slots (16)\n");
    EXPECT_EQ(layout.slotOf("p"), 15u);
    EXPECT_EQ(layout.slotOf("q"), std::nullopt);

    std::array<std::byte, PostFxParamLayout::blockBytes> block{};
    ::testing::internal::CaptureStderr();
    // The last argument turns reporting on, so two of these three writes log a line each.
    layout.write(pass, block, true);
    layout.write(pass, block, false);
    layout.write(pass, block, true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[postfx] Unknown param 'q' on pass p\n[postfx] Unknown param 'q' on pass p\n");
}

TEST(PostFxParamLayoutTest, ValuesArePackedAsTheShaderReadsThem) {
    const struct {
        Vorel::PostFxParamValue value;
        PostFxParamLayout::Slot slot;
    } rows[] = {
        {1.5f, {bits(1.5f), 0, 0, 0}},
        // An int keeps its bit pattern: 1 is not 1.0.
        {std::int32_t{1}, {1, 0, 0, 0}},
        {std::int32_t{-2}, {0xfffffffeu, 0, 0, 0}},
        {true, {bits(1.0f), 0, 0, 0}},
        {false, {0, 0, 0, 0}},
        {glm::vec2(1, 2), {bits(1), bits(2), 0, 0}},
        {glm::vec3(1, 2, 3), {bits(1), bits(2), bits(3), 0}},
        {glm::vec4(1, 2, 3, -4), {bits(1), bits(2), bits(3), bits(-4)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value.index());
        EXPECT_EQ(PostFxParamLayout::pack(row.value), row.slot);
    }
}

TEST(PostFxParamLayoutTest, AWriteFillsEachSlotWholeAndATypeChangeKeepsTheSlot) {
    Vorel::PostFxPass pass = passWith({"b", "a"});
    const PostFxParamLayout layout(pass);
    std::array<std::byte, PostFxParamLayout::blockBytes> block;
    // Bytes of 0xff tell words never written from words written as zero.
    block.fill(std::byte{0xff});
    // The layout was built while "b" held a float. The slot hangs on the name, so no new layout is
    // needed for a vector.
    pass.params["b"] = glm::vec4(1, 2, 3, 4);
    layout.write(pass, block, true);
    pass.params["b"] = 5.0f;
    layout.write(pass, block, true);
    std::array<std::uint32_t, PostFxParamLayout::blockBytes / 4> words;
    std::memcpy(words.data(), block.data(), block.size());
    EXPECT_EQ(words[0], bits(1.0f));
    // Slot 1 is words 4 to 7. The zeros must have replaced the 2, 3 and 4 of the vector written
    // before.
    EXPECT_EQ((std::array{words[4], words[5], words[6], words[7]}),
              (std::array<std::uint32_t, 4>{bits(5.0f), 0, 0, 0}));
    // Slots without a parameter are left to the block's owner (zeroed once).
    EXPECT_EQ(words[8], 0xffffffffu);
}

} // namespace
