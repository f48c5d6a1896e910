#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tesk {

// Where the default mount sources come from; the process's own environment
// by default, something else in tests.
struct MountEnvironment {
    // The value of an environment variable; nothing when it is unset.
    std::function<std::optional<std::string>(const std::string& name)> variable;
    // The password database's home directory of the real user; nothing when
    // there is none.
    std::function<std::optional<std::string>()> passwordHome;
};

MountEnvironment processMountEnvironment();

// The data directories with "/tesk", then "assets", then the user
// configuration directory when one can be found.
std::vector<std::string> defaultMountSources(const MountEnvironment& environment);

// The sources mounted at start: the default ones when asked for, then the
// explicit ones in order.
std::vector<std::string> startupMountSources(bool withDefaults,
                                             const std::vector<std::string>& explicitSources,
                                             const MountEnvironment& environment);

} // namespace Tesk
