/*
 * Builds the ordered list of places to mount at start. Defaults come from environment lookups
 * passed in as functions, so the list logic never reads the process environment itself; explicit
 * sources are appended after them. Paths are only put together here: none is checked for
 * existence, and duplicates stay.
 */
#include "app/main/DefaultMounts.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace Tesk {

namespace {

constexpr const char* fallbackDataDirectories = "/usr/local/share:/usr/share";

// A variable that is set but empty counts as unset, so the callers' fallbacks apply to it as well.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> realUserHome() {
    // sysconf gives -1 when there is no fixed limit; the buffer then gets 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry yields 0 with `found` null, so both are tested. pw_dir points into
    // `buffer`, hence the copy on return.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

// Every non-empty entry of a colon-separated list, in order.
std::vector<std::string> splitSearchList(const std::string& list) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // For "/a::/b" the starts are 0, 3 and 4: "/a" is kept, the empty entry skipped, "/b" kept,
    // and start 7 passes the size 6 and ends the loop.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) {
            entries.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return entries;
}

// The user configuration directory of the program, if any.
std::optional<std::string> configurationDirectory(const MountEnvironment& environment) {
    if (const auto configHome = nonEmpty(environment.variable("XDG_CONFIG_HOME"))) {
        return *configHome + "/tesk";
    }
    if (const auto home = nonEmpty(environment.variable("HOME"))) {
        return *home + "/.config/tesk";
    }
    // Reached only when XDG_CONFIG_HOME and HOME are both unset or empty.
    if (const auto home = nonEmpty(environment.passwordHome())) {
        return (std::filesystem::path(*home) / ".config" / "tesk").string();
    }
    return std::nullopt;
}

} // namespace

MountEnvironment processMountEnvironment() {
    return {environmentVariable, realUserHome};
}

std::vector<std::string> defaultMountSources(const MountEnvironment& environment) {
    // The fallback replaces only an unset or empty value; a list of just ":" is not empty and
    // yields no data directories.
    const auto dataDirectories =
        nonEmpty(environment.variable("XDG_DATA_DIRS")).value_or(fallbackDataDirectories);
    std::vector<std::string> sources;
    for (const auto& directory : splitSearchList(dataDirectories)) {
        sources.push_back(directory + "/tesk");
    }
    sources.emplace_back("assets");
    if (const auto configuration = configurationDirectory(environment)) {
        sources.push_back(*configuration);
    }
    return sources;
}

std::vector<std::string> startupMountSources(bool withDefaults,
                                             const std::vector<std::string>& explicitSources,
                                             const MountEnvironment& environment) {
    std::vector<std::string> sources;
    if (withDefaults) {
        sources = defaultMountSources(environment);
    }
    sources.insert(sources.end(), explicitSources.begin(), explicitSources.end());
    return sources;
}

} // namespace Tesk
