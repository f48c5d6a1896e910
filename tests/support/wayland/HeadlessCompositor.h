#pragma once

#include "tools/test-compositor/control/CompositorControl.h"
#include "tests/support/wayland/ProcessHandle.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace TeskTest {

// The project's own test compositor (tools/test-compositor), or sway for
// tests that compare with a real desktop compositor or use its IPC.
enum class CompositorKind { Test, Sway };

struct CompositorOptions {
    int width = 1280;
    int height = 720;
    double scale = 1.0;
    // Adds HEADLESS-2 (1920x1080) to the right of the first output.
    bool secondOutput = false;
    CompositorKind kind = CompositorKind::Test;
    // sway only: the path of a Wayland display (another compositor's) that
    // sway runs on as a client instead of headless. Its outputs, WL-1 and
    // on, are windows there, and closing one removes the output, which
    // headless sway 1.7 cannot do.
    std::string hostDisplay{};
    // Test compositor only: comma-separated globals it leaves out (e.g.
    // "ext_session_lock_manager_v1").
    std::string without{};
    // Test compositor only: globals offered at another version than it
    // implements (e.g. "wl_seat=4,wl_data_device_manager=2").
    std::string globalVersions{};
    // Test compositor only: screen captures describe no shared-memory buffer.
    bool screencopyDmabufOnly = false;
    // Test compositor only: a copy is answered by a second, larger description.
    bool screencopyRedescribed = false;
    // Test compositor only: captures are the pixel commands' picture, with
    // the cursor when the client asks for it.
    bool screencopyPicture = false;
};

// A headless compositor of its own for one test process: private runtime
// directory, stopped by pid and reaped by the destructor. The test holds a
// pipe to the compositor (or, for sway, to its supervisor), so a test that
// crashes or is killed takes its compositor with it.
class HeadlessCompositor {
public:
    explicit HeadlessCompositor(const CompositorOptions& options = {});
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    const std::string& runtimeDir() const { return runtimeDir_; }
    const std::string& displayName() const { return displayName_; }
    // The display socket's full path.
    std::string displayPath() const { return runtimeDir_ + "/" + displayName_; }
    const std::string& swaySocket() const { return swaySocket_; }
    CompositorKind kind() const { return kind_; }
    pid_t pid() const { return pid_; }
    // Sets XDG_RUNTIME_DIR and WAYLAND_DISPLAY, and SWAYSOCK or
    // TESK_COMPOSITOR_CONTROL, for clients of this process and the programs
    // it starts.
    void exportEnvironment() const;
    // The test compositor's control socket; throws std::logic_error on sway.
    CompositorControl& control();
    // Runs one sway command (e.g. "output HEADLESS-1 scale 2") against this
    // compositor; throws on failure, and std::logic_error when it is not sway.
    std::string swaymsg(const std::string& command) const;
    // The compositor's outputs as JSON (swaymsg -t get_outputs); sway only.
    std::string outputsJson() const;

private:
    void startTestCompositor(const CompositorOptions& options);
    void stop();
    std::string runSwaymsg(const std::vector<std::string>& args) const;

    CompositorKind kind_;
    std::string runtimeDir_;
    std::string displayName_;
    std::string swaySocket_;
    std::string controlPath_;
    std::unique_ptr<CompositorControl> control_;
    pid_t pid_ = -1;
    // sway itself, under its supervisor pid_.
    ProcessHandle sway_;
    int lifelineFd_ = -1;
};

} // namespace TeskTest
