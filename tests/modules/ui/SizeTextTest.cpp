/*
 * Checks how readSizeText splits a size text into a number and an automatic flag. Only the exact
 * text "auto" sets the flag; otherwise the leading decimal number counts, and text without a
 * usable one gives 0.
 */
#include "modules/ui/SizeText.h"

#include <gtest/gtest.h>

namespace {

using Module::UserInterfaceInternal::readSizeText;

struct SizeTextCase {
    const char* text;
    float size;
    bool automatic;
};

TEST(SizeTextTest, ReadsAutoOrTheLeadingDecimalNumberThatFitsAFloatOnly) {
    // Reading stops at the first character that does not fit: "2e" gives 2 because the exponent
    // has no digits, and "0x10" gives 0.
    const SizeTextCase cases[] = {
        {"auto", 0.0, true},       {"Auto", 0.0, false},        {"120", 120.0, false},
        {"50%", 50.0, false},      {"  -12.5px", -12.5, false}, {"+3", 3.0, false},
        {".5", 0.5, false},        {"7.", 7.0, false},          {"1e2", 100.0, false},
        {"2e", 2.0, false},        {"abc", 0.0, false},         {"", 0.0, false},
        {".", 0.0, false},         {"-", 0.0, false},           {"inf", 0.0, false},
        {"-infinity", 0.0, false}, {"nan", 0.0, false},         {"0x10", 0.0, false},
        {"1e999", 0.0, false},
        // Beyond the float range: infinite once narrowed, so no number.
        {"1e39", 0.0f, false},     {"-1e39", 0.0f, false},      {"3e38", 3e38f, false},
    };
    for (const SizeTextCase& c : cases) {
        auto read = readSizeText(c.text);
        EXPECT_EQ(read.size, c.size) << c.text;
        EXPECT_EQ(read.automatic, c.automatic) << c.text;
    }
}

} // namespace
