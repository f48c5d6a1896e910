#pragma once

#include "AssetDirectory.h"
#include "TeskProcess.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A script (index.js of its own asset directory) run by the executable on a
// test compositor of its own, drawn by lavapipe through the test layer. The
// test waits for the script's log rows and drives the compositor through
// its control socket while the script runs; the script ends the process.
// The native modules of nativeModuleDir, when given, are the script's to import.
// Further arguments of the executable (say "--verbose" and channels) come last.
// Further assets (textures, say) may sit beside the script.
class CompositorScriptRun {
public:
    explicit CompositorScriptRun(const std::string& script,
                                 const TeskTest::CompositorOptions& options = {},
                                 const std::string& faults = {},
                                 const std::string& nativeModuleDir = {},
                                 const std::vector<std::string>& furtherArguments = {},
                                 const AssetDirectory::Files& besideScript = {});

    // Waits until the script logged the row's text; false when its output ended first.
    bool waitForRow(const std::string& text);
    // Standard output collected so far (by the waits).
    const std::string& outputSoFar() const;
    TeskTest::CompositorControl& control() { return compositor.control(); }
    // Runs a sway command against the compositor started with CompositorKind::Sway.
    std::string swaymsg(const std::string& command) const { return compositor.swaymsg(command); }
    // Waits until the output pixel at (x, y) is 0xRRGGBB, each channel within
    // `levels`; false when it never became so within the test's own time.
    bool waitForPixel(int x, int y, uint32_t colour, int levels = 0);
    pid_t processId() const { return process->processId(); }
    std::vector<std::string> threadNames() const { return process->threadNames(); }
    // Ends the process as Ctrl-C does, for scripts that run until then.
    void interrupt();
    // Waits for the script to end the process, which must exit with 0.
    TeskProcess::Outcome finish();

private:
    TeskTest::HeadlessCompositor compositor;
    TeskTest::VulkanLayerEnvironment layer;
    AssetDirectory assets;
    std::optional<TeskProcess> process;
};
