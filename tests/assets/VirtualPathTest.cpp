/*
 * Pins down the path rules of the asset store through tables of inputs and expected results, plus
 * direct checks of joining and key folding. Virtual paths must be absolute and archive members
 * relative; both rules share PathCase, in which an empty optional means refusal. Each
 * parameterized test first compares acceptance and then, for accepted input, the normalized text.
 */
#include "assets/VirtualPath.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using Vorel::joinVirtualPath;
using Vorel::lookupKey;
using Vorel::normalizeArchiveMember;
using Vorel::normalizeVirtualPath;

struct PathCase {
    std::string input;
    // None when the rule refuses the input.
    std::optional<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the input when a row fails.
std::ostream& operator<<(std::ostream& out, const PathCase& row) {
    return out << '"' << row.input << '"';
}

class VirtualPathRule : public ::testing::TestWithParam<PathCase> {};

TEST_P(VirtualPathRule, NormalizesOrRefuses) {
    std::string out;
    const bool accepted = normalizeVirtualPath(GetParam().input, out);
    // The assertion leaves the test on a mismatch, so the expected value is dereferenced below
    // only when it exists.
    ASSERT_EQ(accepted, GetParam().expected.has_value());
    if (accepted) {
        EXPECT_EQ(out, *GetParam().expected);
    }
}

// Dot segments are refused, not resolved, but only as whole segments: "a..b" and "..." pass.
// Repeated and trailing slashes collapse, letter case survives, and a backslash or colon refuses
// the path.
INSTANTIATE_TEST_SUITE_P(
    Examples, VirtualPathRule,
    ::testing::Values(PathCase{"/rom", "/rom"}, PathCase{"/", "/"}, PathCase{"///", "/"},
                      PathCase{"//rom///shaders/", "/rom/shaders"}, PathCase{"/rom/", "/rom"},
                      PathCase{"/ROM/Index.js", "/ROM/Index.js"},
                      PathCase{"/rom/.config/a..b", "/rom/.config/a..b"},
                      PathCase{"/rom/.../a b/\xC3\xA9", "/rom/.../a b/\xC3\xA9"},
                      PathCase{"rom", std::nullopt}, PathCase{"", std::nullopt},
                      PathCase{"/rom/../etc", std::nullopt}, PathCase{"/rom/./a", std::nullopt},
                      PathCase{"/rom/..", std::nullopt}, PathCase{"/rom/a\\b", std::nullopt},
                      PathCase{"/c:/x", std::nullopt}, PathCase{"/x:y", std::nullopt}));

class ArchiveMemberRule : public ::testing::TestWithParam<PathCase> {};

TEST_P(ArchiveMemberRule, NormalizesOrRefuses) {
    // Text left from before must be replaced; a rule that appended would yield
    // "staleshaders/ui.spv".
    std::string out = "stale";
    const bool accepted = normalizeArchiveMember(GetParam().input, out);
    ASSERT_EQ(accepted, GetParam().expected.has_value());
    if (accepted) {
        EXPECT_EQ(out, *GetParam().expected);
    }
}

// A trailing slash, as on a directory entry, is dropped, whereas a leading one refuses the member.
INSTANTIATE_TEST_SUITE_P(
    Examples, ArchiveMemberRule,
    ::testing::Values(PathCase{"shaders/ui.spv", "shaders/ui.spv"},
                      PathCase{"fonts//a.ttf", "fonts/a.ttf"}, PathCase{"shaders/", "shaders"},
                      PathCase{".hidden", ".hidden"}, PathCase{"", std::nullopt},
                      PathCase{"/abs/x", std::nullopt}, PathCase{"../x.js", std::nullopt},
                      PathCase{"a/./b", std::nullopt}, PathCase{"a/..", std::nullopt},
                      PathCase{"dir\\x.js", std::nullopt}, PathCase{"c:x.js", std::nullopt},
                      PathCase{"C:\\x.js", std::nullopt}));

TEST(JoinVirtualPath, PutsOneSlashBetweenDestinationAndMember) {
    EXPECT_EQ(joinVirtualPath("/rom", "a/b.js"), "/rom/a/b.js");
    // The root already ends in a slash, so blindly inserting another would give "//a.js".
    EXPECT_EQ(joinVirtualPath("/", "a.js"), "/a.js");
}

TEST(LookupKey, FoldsAsciiLettersOnlyAfterNormalizing) {
    EXPECT_EQ(lookupKey("/ROM/Index.js"), "/rom/index.js");
    EXPECT_EQ(lookupKey("//ROM//A.JS/"), "/rom/a.js");
    // Bytes above 0x7F (here an upper-case E with acute) are kept as they are.
    EXPECT_EQ(lookupKey("/R/\xC3\x89T\xC3\x89"), "/r/\xC3\x89t\xC3\x89");
    // Input that normalizing refuses has no key at all, rather than an empty one.
    EXPECT_EQ(lookupKey("/rom/../x"), std::nullopt);
    EXPECT_EQ(lookupKey("rom"), std::nullopt);
}

} // namespace
