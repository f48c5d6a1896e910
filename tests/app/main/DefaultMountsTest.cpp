/*
 * Checks the order and the fallbacks of the folders mounted at startup. The data directories come
 * first, then the assets folder, then one configuration folder, and explicit sources follow them
 * all. The code under test reaches variables and the password database through two callbacks, so
 * each test supplies its own environment and the real one has no influence. Without the default
 * mounts flag neither callback may be called.
 */
#include "app/main/DefaultMounts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Tesk::MountEnvironment;
using Sources = std::vector<std::string>;
using Variables = std::map<std::string, std::string>;

// An environment holding exactly the given variables and password home.
MountEnvironment environment(const Variables& variables,
                             std::optional<std::string> passwordHome = std::nullopt) {
    // Both lambdas capture by value because the returned environment can outlive the arguments;
    // one test below passes a temporary map.
    return {[variables](const std::string& name) -> std::optional<std::string> {
                const auto found = variables.find(name);
                // An unset variable gives nullopt and a variable set to nothing gives an empty
                // string, so the cases can tell the two apart.
                if (found == variables.end()) {
                    return std::nullopt;
                }
                return found->second;
            },
            [passwordHome] { return passwordHome; }};
}

TEST(DefaultMounts, DataDirectoriesThenAssetsThenConfiguration) {
    struct Case {
        const char* name;
        Variables variables;
        std::optional<std::string> passwordHome;
        Sources expected;
    };
    // The entry ":/a::/b:" splits into five parts, of which three are empty and dropped, leaving
    // /a and /b. ":::" is not an empty value, so it does not bring the fallback directories back
    // although it yields none itself. For the configuration folder the first non-empty value wins:
    // XDG_CONFIG_HOME, then HOME, then the password database. The last two get ".config" added,
    // and the trailing slash of "/pw/" is not doubled.
    const Case cases[] = {
        {"unset data directories use the fallback",
         {{"HOME", "/home/u"}},
         std::nullopt,
         {"/usr/local/share/tesk", "/usr/share/tesk", "assets", "/home/u/.config/tesk"}},
        {"empty data directories use the fallback",
         {{"XDG_DATA_DIRS", ""}, {"HOME", "/home/u"}},
         std::nullopt,
         {"/usr/local/share/tesk", "/usr/share/tesk", "assets", "/home/u/.config/tesk"}},
        {"empty entries add nothing",
         {{"XDG_DATA_DIRS", ":/a::/b:"}, {"HOME", "/home/u"}},
         std::nullopt,
         {"/a/tesk", "/b/tesk", "assets", "/home/u/.config/tesk"}},
        {"only colons add no data directory",
         {{"XDG_DATA_DIRS", ":::"}, {"HOME", "/home/u"}},
         std::nullopt,
         {"assets", "/home/u/.config/tesk"}},
        {"configuration home comes before home",
         {{"XDG_DATA_DIRS", "/d"}, {"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}},
         "/pw",
         {"/d/tesk", "assets", "/cfg/tesk"}},
        {"empty configuration home falls back to home",
         {{"XDG_DATA_DIRS", "/d"}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
         "/pw",
         {"/d/tesk", "assets", "/home/u/.config/tesk"}},
        {"without both variables the password database decides",
         {{"XDG_DATA_DIRS", "/d"}},
         "/pw",
         {"/d/tesk", "assets", "/pw/.config/tesk"}},
        {"empty home falls back to the password database",
         {{"XDG_DATA_DIRS", "/d"}, {"HOME", ""}},
         "/pw/",
         {"/d/tesk", "assets", "/pw/.config/tesk"}},
        {"without any home there is no configuration source",
         {{"XDG_DATA_DIRS", "/d"}},
         std::nullopt,
         {"/d/tesk", "assets"}},
        {"an empty password home counts as none",
         {{"XDG_DATA_DIRS", "/d"}},
         "",
         {"/d/tesk", "assets"}},
    };
    for (const auto& c : cases) {
        // The whole list is compared, so a source that is missing, extra or out of place fails the
        // case.
        EXPECT_EQ(Tesk::defaultMountSources(environment(c.variables, c.passwordHome)), c.expected)
            << c.name;
    }
}

TEST(DefaultMounts, ExplicitSourcesFollowTheDefaultsWhenAskedFor) {
    const auto env = environment({{"XDG_DATA_DIRS", "/d"}, {"HOME", "/h"}});
    EXPECT_EQ(Tesk::startupMountSources(true, {"x", "y"}, env),
              (Sources{"/d/tesk", "assets", "/h/.config/tesk", "x", "y"}));
    // Without the flag the explicit sources stand alone, and with none given the list is empty.
    EXPECT_EQ(Tesk::startupMountSources(false, {"x", "y"}, env), (Sources{"x", "y"}));
    EXPECT_EQ(Tesk::startupMountSources(false, {}, env), Sources{});
}

TEST(DefaultMounts, WithoutTheFlagTheEnvironmentIsNotRead) {
    bool read = false;
    // Both callbacks raise the same flag, so a read through either one is noticed.
    const MountEnvironment watched{[&](const std::string&) -> std::optional<std::string> {
                                       read = true;
                                       return std::nullopt;
                                   },
                                   [&]() -> std::optional<std::string> {
                                       read = true;
                                       return std::nullopt;
                                   }};
    // The result is ignored here because the test before this one already checks it.
    Tesk::startupMountSources(false, {"x"}, watched);
    EXPECT_FALSE(read);
}

} // namespace
