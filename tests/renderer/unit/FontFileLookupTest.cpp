#include "renderer/FontFileLookup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vkr::defaultFontFile;
using vkr::matchFontFile;

// Every name Fontconfig can match gives a file, whatever family it is of:
// DejaVu is installed here, and stands in for the families that are not
// and for its own aliases. Only the empty name gives none.
TEST(FontFileLookupTest, AnyNameGetsFontconfigsMatch) {
    const std::string dejaVu = matchFontFile("DejaVu Sans");
    ASSERT_NE(dejaVu, "");
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"dejavu  SANS", true},
        {"DejaVu Sans:bold", true},
        {"DejaVu Sans Mono", true},
        {"sans-serif", true},
        {"Bitstream Vera Sans", true},
        {":bold", true},
        {"NoSuchFontAtAll", true},
        {"No Such Font Family:bold", true},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!matchFontFile(c.name).empty(), c.matches) << c.name;
    }
    EXPECT_EQ(matchFontFile("Bitstream Vera Sans"), dejaVu) << "an alias of DejaVu Sans";
}

// The empty pattern gets the configuration's default sans-serif font.
TEST(FontFileLookupTest, TheDefaultIsTheSansSerifMatch) {
    EXPECT_NE(defaultFontFile(), "");
    EXPECT_EQ(defaultFontFile(), matchFontFile("sans-serif"));
}

} // namespace
