#pragma once

#include "RawSessionFixture.h"
#include "tests/support/vulkan/DisplayAcquisitionRules.h"
#include "compositor/PlatformOutput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TeskTest {

// Two raw outputs side by side on the stand-in seat, each with a recording
// callback bundle: A (HDMI-A-1, 1920×1080 at 0, 0) and B (HDMI-A-2,
// 1280×1024 at 1920, 0), and a display without a window, HDMI-A-3; a mouse
// "event0", a touchscreen "event1" and a keyboard "event2". Key, text and
// repeat callbacks are recorded as lines; of the modifier states only each
// output's last depressed mask is kept. The displays are acquired under each
// of the layer's rules (the parameter).
class RawInputFixture : public RawSessionFixture,
                        public ::testing::WithParamInterface<std::string> {
protected:
    static constexpr const char* mouseId = "usb-mouse:pointer";
    static constexpr const char* touchId = "usb-touch:pointer";
    static constexpr const char* keyboardId = "usb-keyboard:keyboard";
    // card0: the three displays.
    static const char* const displays;

    RawInputFixture();
    ~RawInputFixture() override;

    void SetUp() override;

    // A recording bundle for an output, its lines prefixed with `label`;
    // without a redraw callback the output is not attached, so not ready.
    void record(Tesk::PlatformOutput& output, const std::string& label, bool attached = true);
    // One pump pass, then the lines recorded since the last call.
    std::vector<std::string> pumped();
    // The id of a connector of the session's last scan.
    std::string displayId(const std::string& name);

    std::shared_ptr<Tesk::RawSession> session_;
    std::shared_ptr<Tesk::PlatformOutput> a_;
    std::shared_ptr<Tesk::PlatformOutput> b_;
    std::vector<std::string> lines_;
    // The times of the key and key-repeat callbacks, in order.
    std::vector<std::uint32_t> keyTimes_;
    // The depressed modifiers each output was last told of, by label.
    std::map<std::string, std::uint32_t> depressed_;
};

} // namespace TeskTest
