#pragma once

#include <string>

namespace TeskTest {

struct CompositorOptions;

// A started tools/test-compositor process: a direct child of the test,
// whose standard input is a pipe the test holds (it exits when the test
// dies), in a private runtime directory.
struct TestCompositorLaunch {
    int pid = -1;
    int lifelineFd = -1;
    std::string runtimeDir;
    std::string displayName;
    std::string controlPath;
};

// Starts the compositor and waits for its ready lines. Throws
// std::runtime_error, leaving nothing behind.
TestCompositorLaunch launchTestCompositor(const CompositorOptions& options);

} // namespace TeskTest
