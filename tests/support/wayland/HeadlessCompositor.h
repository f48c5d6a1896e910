#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace TeskTest {

struct CompositorOptions {
    int width = 1280;
    int height = 720;
    double scale = 1.0;
    // Adds HEADLESS-2 (1920x1080) to the right of the first output.
    bool secondOutput = false;
};

// A headless sway of its own for one test process: private runtime
// directory and configuration, started through tools/headless-compositor,
// stopped (and waited for) by the destructor. The compositor's supervisor
// holds the other end of a pipe, so a test that crashes or is killed takes
// its compositor with it.
class HeadlessCompositor {
public:
    explicit HeadlessCompositor(const CompositorOptions& options = {});
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    const std::string& runtimeDir() const { return runtimeDir_; }
    const std::string& displayName() const { return displayName_; }
    const std::string& swaySocket() const { return swaySocket_; }
    // Sets XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK for clients of this
    // process and the programs it starts.
    void exportEnvironment() const;
    // Runs one sway command (e.g. "output HEADLESS-1 scale 2") against this
    // compositor; throws on failure.
    std::string swaymsg(const std::string& command) const;
    // The compositor's outputs as JSON (swaymsg -t get_outputs).
    std::string outputsJson() const;

private:
    void stop();
    std::string runSwaymsg(const std::vector<std::string>& args) const;

    std::string runtimeDir_;
    std::string displayName_;
    std::string swaySocket_;
    pid_t pid_ = -1;
    int lifelineFd_ = -1;
};

} // namespace TeskTest
