/*
 * Prepares a Waybar run with its own configuration. find settles on an executable, creates a fresh
 * temporary directory and writes both files there; arguments then names those files for the
 * command line. The object owns the directory and its destructor deletes it, so it must live until
 * the client has read them.
 */
#include "ReferenceBar.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace {

// The demo bar's edge, height and clock; Waybar draws it with GTK.
constexpr const char* configuration = R"({
  "layer": "top",
  "position": "top",
  "height": 32,
  "modules-left": [],
  "modules-center": [],
  "modules-right": ["clock"],
  "clock": { "format": "{:%H:%M:%S}", "interval": 1 }
})";
constexpr const char* style = R"(* { font-family: "DejaVu Sans"; font-size: 16px; }
window#waybar { background: #1e1e2e; color: #cdd6f4; }
)";

// Returns the first executable match in PATH order, or an empty string when there is none or PATH
// is unset. Empty entries are skipped.
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream entries(path ? path : "");
    for (std::string entry; std::getline(entries, entry, ':');) {
        const std::string candidate = entry + "/" + name;
        if (!entry.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

void write(const std::filesystem::path& file, const char* text) {
    std::ofstream(file) << text;
}

} // namespace

std::optional<ReferenceBar> ReferenceBar::find(const std::string& program) {
    const std::string found = program.empty() ? onPath("waybar") : program;
    if (found.empty() || access(found.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    // mkdtemp overwrites the X's in place, so the string must be writable and afterwards holds the
    // real directory name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tesk-waybar-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    const std::filesystem::path directory = pattern;
    write(directory / "config", configuration);
    write(directory / "style.css", style);
    return ReferenceBar(found, directory);
}

ReferenceBar::ReferenceBar(std::string program, std::filesystem::path directory)
    : program_(std::move(program))
    , directory_(std::move(directory)) {}

// Empties the source's path explicitly, since a moved-from path has no guaranteed value. find
// returns through a temporary whose destructor would otherwise delete the directory just handed
// over.
ReferenceBar::ReferenceBar(ReferenceBar&& other) noexcept
    : program_(std::move(other.program_))
    , directory_(std::exchange(other.directory_, {})) {}

ReferenceBar::~ReferenceBar() {
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

std::vector<std::string> ReferenceBar::arguments() const {
    return {"-c", (directory_ / "config").string(), "-s", (directory_ / "style.css").string()};
}
