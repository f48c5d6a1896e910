/*
 * Turns the argument list into an options record with CLI11. The constructor binds each option to
 * a field of `values`, so parsing writes straight into the record and a field whose option is
 * absent keeps its default. parse then adds the leftover arguments, or turns a parser exception
 * into an exit code.
 */
#include "app/main/CommandLine.h"

#include <ostream>

namespace Tesk {

CommandLine::CommandLine()
    : parser("Tesk: runs a JavaScript program that draws bars, overlays, backgrounds, lock\n"
             "screens and windows on a Wayland compositor (or on DRM/KMS outputs from a\n"
             "text console), rendered with Vulkan. The program is the index.js of the\n"
             "folder or ZIP archive given with -m. Other arguments reach it as script\n"
             "arguments; -m takes every value up to the next option, so give them before\n"
             "the options or after --, as in: tesk -m FOLDER -- ARGUMENT...") {
    // Without this an unknown argument would be a parse error; a mistyped option therefore ends up
    // among the script arguments.
    parser.allow_extras();
    // The parser keeps references to the fields of `values`, so both must stay in this one object.
    addOptions();
}

void CommandLine::addOptions() {
    parser.add_option("-m", values.mountSources, "Add an explicit mount source (repeatable)")
        ->type_name("TEXT");
    parser.add_flag("--default-mounts", values.defaultMounts,
                    "Include legacy XDG, user configuration, and ./assets mounts");
    parser.add_option("--verbose", values.verbose,
                      "Enable debug channels. Use 'all' or comma-separated values, e.g. "
                      "ui,layout,vulkan,mouse-events");
    parser.add_option("--raw-tty", values.rawTty,
                      "Linux VT for raw output (defaults to the active VT)");
    parser.add_flag("--no-setcursor", values.noSetCursor,
                    "Disable Wayland cursor theming (avoid setCursor calls)");
    parser.add_option("-i", values.bootstrapFile,
                      "Specify the bootstrap file to use. Defaults to index.js");
    parser
        .add_option("-n", values.nativeModuleDirectory,
                    "Directory to search for native modules (Module/...) before executable dir")
        ->type_name("PATH");
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& arguments, std::ostream& out,
                                      std::ostream& err) {
    // The vector form keeps the program name empty; it takes the arguments
    // last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        parser.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // Help arrives here as an exception too, and exit gives 0 for it; real errors give a
        // nonzero code.
        return parser.exit(error, out, err);
    }
    // With `a -m dir --x` this holds `a` and `--x`.
    values.scriptArguments = parser.remaining();
    return std::nullopt;
}

} // namespace Tesk
