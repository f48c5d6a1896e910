#pragma once

#include "AssetDirectory.h"
#include "tests/support/raw/RawSeatProcess.h"
#include "tests/support/vulkan/ScanoutPicture.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The executable running a script (index.js among the files) inside the
// private /dev with the stand-in seat preloaded, tracing the compositor
// channel; its raw windows show on the layer's emulated displays, described
// by the cards written beforehand into /dev/dri and acquired by the rule
// given (the layer's display-acquisition).
class RawScriptRun {
public:
    explicit RawScriptRun(const AssetDirectory::Files& files,
                          const std::string& displayAcquisition = "per-gpu");

    // Waits until the script logged a row ending in `text`; false when the
    // output ended first.
    bool waitForRow(const std::string& text);
    // Waits until the connector of card0 shows a frame that `wanted`
    // accepts, taking each other picture away so that the next frame is
    // written; empty when none was accepted within the test's time.
    std::optional<TeskTest::ScanoutPicture>
    waitForScanout(std::uint32_t connector,
                   const std::function<bool(const TeskTest::ScanoutPicture&)>& wanted);
    // Where the connector of card0 shows its frames.
    std::filesystem::path picture(std::uint32_t connector) {
        return layer_.cards().picture("card0", connector);
    }
    // Someone switches to VT 2 and, once the executable let it go, back to
    // VT 1: its windows are suspended and then drawn anew.
    void switchVtAwayAndBack();
    TeskTest::RawSeatProcess& process() { return *process_; }
    // Sends the signal and waits for the end; the exit status.
    int endWith(int signal);
    const std::vector<std::string>& output() const { return process_->output(); }
    // The output read so far, as one text.
    std::string outputText() const;

private:
    TeskTest::VulkanLayerEnvironment layer_;
    AssetDirectory assets_;
    std::optional<TeskTest::RawSeatProcess> process_;
};
