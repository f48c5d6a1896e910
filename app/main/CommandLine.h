#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Tesk {

// What the command line asks of the process.
struct CommandLineOptions {
    std::vector<std::string> mountSources;
    bool defaultMounts = false;
    std::string verbose;
    std::string rawTty;
    bool noSetCursor = false;
    std::string bootstrapFile = "index.js";
    std::string nativeModuleDirectory;
    // Every argument the parser did not consume, in order.
    std::vector<std::string> scriptArguments;
};

// The option table of the executable, parsed with CLI11.
class CommandLine {
public:
    CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Parses the arguments that follow the program name. On the help flag or a
    // parse error the parser's message goes to `out` or `err` and its exit code
    // is returned; nothing is returned when the process should go on.
    std::optional<int> parse(const std::vector<std::string>& arguments, std::ostream& out,
                             std::ostream& err);

    const CommandLineOptions& options() const { return values; }

private:
    void addOptions();

    CLI::App parser;
    CommandLineOptions values;
};

} // namespace Tesk
