/*
 * Checks decodeUtf8 from both sides: well-formed text must give exactly the listed code points,
 * and malformed text must throw std::invalid_argument. Each side pairs a case struct with a
 * parameterised fixture and a table of texts. PrintTo makes a failure show the case's name rather
 * than the raw bytes of the struct.
 */
#include "tools/input-injector/Utf8.h"

#include "CaseName.h"

#include <gtest/gtest.h>

namespace TeskTest {
namespace {

struct Utf8Case {
    const char* name;
    std::string text;
    std::u32string codePoints;
};

void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << c.name;
}

class Utf8Decodes : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decodes, IntoCodePoints) {
    EXPECT_EQ(decodeUtf8(GetParam().text), GetParam().codePoints);
}

// One text per sequence length, as the length decides how many payload bits the lead byte carries.
// For C3 A9 the lead gives 3 and the continuation 0x29, so 3 * 64 + 0x29 = 0xE9.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Decodes,
                         ::testing::Values(Utf8Case{"Empty", "", U""},
                                           Utf8Case{"Ascii", "Az~", U"Az~"},
                                           Utf8Case{"TwoBytes", "\xC3\xA9", U"\u00E9"},
                                           Utf8Case{"ThreeBytes", "\xE6\x97\xA5", U"\u65E5"},
                                           Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
                                           Utf8Case{"Mixed", "a\xC3\xA9z", U"a\u00E9z"}),
                         CaseName());

struct BadUtf8Case {
    const char* name;
    std::string text;
};

void PrintTo(const BadUtf8Case& c, std::ostream* out) {
    *out << c.name;
}

class Utf8Rejects : public ::testing::TestWithParam<BadUtf8Case> {};

TEST_P(Utf8Rejects, MalformedText) {
    EXPECT_THROW(decodeUtf8(GetParam().text), std::invalid_argument);
}

// Some of these have well-formed bit patterns and fail on their value: C0 AF would give 0x2F,
// which fits one byte, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000, one
// past the last code point.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Rejects,
                         ::testing::Values(BadUtf8Case{"LoneContinuation", "\x80"},
                                           BadUtf8Case{"TruncatedTwoBytes", "\xC3"},
                                           BadUtf8Case{"TruncatedThreeBytes", "\xE6\x97"},
                                           BadUtf8Case{"BadContinuation", "\xC3\x28"},
                                           BadUtf8Case{"Overlong", "\xC0\xAF"},
                                           BadUtf8Case{"Surrogate", "\xED\xA0\x80"},
                                           BadUtf8Case{"BeyondUnicode", "\xF4\x90\x80\x80"},
                                           BadUtf8Case{"InvalidLead", "\xFF"}),
                         CaseName());

} // namespace
} // namespace TeskTest
