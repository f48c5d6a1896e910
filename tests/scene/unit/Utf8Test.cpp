/*
 * Checks UTF-8 decoding against a table of byte strings and the code points they must give.
 */
#include "scene/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vorel {
namespace {

TEST(Utf8Test, DecodesAndReplacesMalformedSequences) {
    struct Row {
        std::string bytes;
        std::vector<std::uint32_t> expected;
    };
    // C3 A9 joins its payload bits: 3 * 64 + 0x29 = 0xE9. A bad second byte is consumed with its
    // lead, so C3 41 gives one replacement, whereas a stray 80 is replaced alone and the 'A'
    // survives.
    const std::vector<Row> rows{
        {"", {}},
        {"Ab\n", {'A', 'b', '\n'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3\x41", {0xFFFD}},
        {"\x80\x41", {0xFFFD, 'A'}},
        {"\xE0\x80", {0xFFFD}},
        {"\xC0\xAF", {0x2F}},
        {"\xF8\x41", {0xFFFD, 'A'}},
        {"\xF7\xBF\xBF\xBF", {0x1FFFFF}},
    };
    for (const Row& row : rows) {
        const std::vector<DecodedCodepoint> decoded = decodeCodepoints(row.bytes);
        ASSERT_EQ(decoded.size(), row.expected.size()) << row.bytes;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_EQ(decoded[i].codepoint, row.expected[i]) << row.bytes;
            // The index counts code points, not bytes.
            EXPECT_EQ(decoded[i].index, i);
        }
    }
}

} // namespace
} // namespace Vorel
