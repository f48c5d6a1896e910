#include "renderer/FontFileLookup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vkr::matchFontFile;

// DejaVu is installed here: its families, their styles and the generic
// names standing for them match; a family that is not installed matches
// nothing, though Fontconfig would offer DejaVu in its place.
TEST(FontFileLookupTest, MatchesOnlyFamiliesTheNameAsksFor) {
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
        {"monospace", true},
        {":bold", true},
        {"No Such Font Family,DejaVu Sans", true},
        {"No Such Font Family", false},
        {"No Such Font Family:bold", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!matchFontFile(c.name).empty(), c.matches) << c.name;
    }
}

} // namespace
