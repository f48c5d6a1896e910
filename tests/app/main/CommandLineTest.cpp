/*
 * Runs argument lists through the command line parser and checks the options, the exit code and
 * the two output streams it leaves. An empty exit code means that the program should go on
 * starting; a value means that it should end with that code, 0 after help and something else after
 * an error. Arguments that no option claims are collected as script arguments in their order.
 */
#include "app/main/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Tesk::CommandLine;
using Tesk::CommandLineOptions;
using Arguments = std::vector<std::string>;

// The result of one parse, copied out so that it outlives the parser and its streams.
struct Parsed {
    std::optional<int> exitCode;
    CommandLineOptions options;
    std::string out;
    std::string err;
};

Parsed parse(const Arguments& arguments) {
    CommandLine commandLine;
    std::ostringstream out;
    std::ostringstream err;
    Parsed parsed;
    parsed.exitCode = commandLine.parse(arguments, out, err);
    // Read whatever the exit code is, so after an error the options hold what the parser had left
    // there.
    parsed.options = commandLine.options();
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

TEST(CommandLine, WithoutArgumentsEverythingHasItsDefault) {
    const auto parsed = parse({});
    EXPECT_EQ(parsed.exitCode, std::nullopt);
    EXPECT_TRUE(parsed.options.mountSources.empty());
    EXPECT_FALSE(parsed.options.defaultMounts);
    EXPECT_EQ(parsed.options.verbose, "");
    EXPECT_EQ(parsed.options.rawTty, "");
    EXPECT_FALSE(parsed.options.noSetCursor);
    EXPECT_EQ(parsed.options.bootstrapFile, "index.js");
    EXPECT_EQ(parsed.options.nativeModuleDirectory, "");
    EXPECT_TRUE(parsed.options.scriptArguments.empty());
    // Joining both streams lets one comparison show that neither received anything.
    EXPECT_EQ(parsed.out + parsed.err, "");
}

TEST(CommandLine, EveryOptionReachesItsValue) {
    const auto parsed = parse({"--default-mounts", "--verbose", "ui,layout", "--raw-tty",
                               "/dev/tty3", "--no-setcursor", "-i", "main.js", "-n", "/plugins"});
    EXPECT_EQ(parsed.exitCode, std::nullopt);
    EXPECT_TRUE(parsed.options.defaultMounts);
    // The channel list stays one string here; the parser does not split it at the comma.
    EXPECT_EQ(parsed.options.verbose, "ui,layout");
    EXPECT_EQ(parsed.options.rawTty, "/dev/tty3");
    EXPECT_TRUE(parsed.options.noSetCursor);
    EXPECT_EQ(parsed.options.bootstrapFile, "main.js");
    EXPECT_EQ(parsed.options.nativeModuleDirectory, "/plugins");
    EXPECT_TRUE(parsed.options.scriptArguments.empty());
}

TEST(CommandLine, MountSourcesAndScriptArgumentsKeepTheirOrder) {
    // A mount option takes values until the next option. In "one -m a two", "one" comes before it
    // and is a script argument, while "two" becomes a second mount. The --default-mounts flag
    // takes no value, so the "y" after it stays a script argument.
    struct Case {
        Arguments arguments;
        std::vector<std::string> mounts;
        std::vector<std::string> scriptArguments;
    };
    const Case cases[] = {
        {{"-m", "a", "-m", "b"}, {"a", "b"}, {}},
        // One occurrence may carry several values.
        {{"-m", "a", "b", "-m", "c"}, {"a", "b", "c"}, {}},
        {{"one", "-m", "a", "two"}, {"a", "two"}, {"one"}},
        {{"one", "two", "-m", "a"}, {"a"}, {"one", "two"}},
        // Unknown options are not special: they become script arguments.
        {{"--version", "-m", "a"}, {"a"}, {"--version"}},
        {{"--bogus", "x", "--default-mounts", "y"}, {}, {"--bogus", "x", "y"}},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.arguments);
        EXPECT_EQ(parsed.exitCode, std::nullopt);
        // front() requires at least one argument in each case, so an empty list must not be added
        // to this table.
        EXPECT_EQ(parsed.options.mountSources, c.mounts) << c.arguments.front();
        EXPECT_EQ(parsed.options.scriptArguments, c.scriptArguments) << c.arguments.front();
    }
}

TEST(CommandLine, HelpListsTheOptionsWithoutAProgramName) {
    for (const auto& flag : {"-h", "--help"}) {
        // The extra "x" shows that a script argument before the flag does not keep help from being
        // printed.
        const auto parsed = parse({"x", flag});
        EXPECT_EQ(parsed.exitCode, 0);
        EXPECT_EQ(parsed.err, "");
        const std::string& help = parsed.out;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix check.
        EXPECT_EQ(help.rfind("Tesk: runs a JavaScript program", 0), 0u) << help;
        // Each text is looked for on its own, so their order is not checked. The first one spans a
        // line break and thereby pins "Usage: [OPTIONS]" right after the description, with no
        // program name in between.
        for (const auto* text :
             {"the options or after --, as in: tesk -m FOLDER -- ARGUMENT...\nUsage: [OPTIONS]",
              "-h,--help", "Print this help message and exit", "-m TEXT ...",
              "Add an explicit mount source (repeatable)", "--default-mounts",
              "Include legacy XDG, user configuration, and ./assets mounts", "--verbose TEXT",
              "Enable debug channels. Use 'all' or comma-separated values, e.g. "
              "ui,layout,vulkan,mouse-events",
              "--raw-tty TEXT", "Linux VT for raw output (defaults to the active VT)",
              "--no-setcursor", "Disable Wayland cursor theming (avoid setCursor calls)", "-i TEXT",
              "Specify the bootstrap file to use. Defaults to index.js", "-n PATH",
              "Directory to search for native modules (Module/...) before executable dir"}) {
            EXPECT_NE(help.find(text), std::string::npos) << text;
        }
    }
}

TEST(CommandLine, ParseErrorsReportTheParsersMessageAndCode) {
    // Each of these options stands without the value it requires.
    for (const auto& arguments : {Arguments{"-i"}, Arguments{"--verbose"}, Arguments{"-m"}}) {
        const auto parsed = parse(arguments);
        // Asserted, not just expected, because the next line dereferences the optional. The exact
        // code is left open; it just must not be 0.
        ASSERT_TRUE(parsed.exitCode.has_value()) << arguments.front();
        EXPECT_NE(*parsed.exitCode, 0) << arguments.front();
        EXPECT_NE(parsed.err, "") << arguments.front();
    }
}

} // namespace
