#include "CompositorFixture.h"

#include "scene/Box.h"
#include "tests/support/engine/EngineLoopRig.h"
#include "tests/ui/UiTreeFixture.h"
#include "ui/UserInterface.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace TeskTest {
namespace {

using Kind = Vorel::RendererResultKind;

// Windows drawn and presented by the main program's own hooks (tick, render
// with the UI's draw pass, post-render with the compositor's present), on
// the test compositor with the faults of the test.
class EngineFrames : public CompositorFixture {
protected:
    // A window whose UI is one element covering it, drawn by a box of the colour.
    uint32_t createWindow(const TeskWindowCreateOptions& request, const glm::vec4& colour) {
        const uint32_t id = tesk_create_window(&request);
        EXPECT_NE(id, 0u);
        if (id == 0u || !pumpUntil([&] { return compositor_.isWindowConfigured(id); })) {
            return 0;
        }
        window(id).renderer->set_clear_color(0.0f, 0.0f, 0.0f, 1.0f);
        Vorel::Window& record = window(id);
        const auto ui = uiRegistry_.ensure(id, record.width, record.height);
        const int32_t element = ui->createElement();
        ui->attach(element);
        Vorel::UiElement& covering = *ui->findElement(element);
        covering.item.autoWidth = true;
        covering.item.autoHeight = true;
        covering.renderable =
            std::make_shared<Vorel::Box>(AABB(Point(0, 0), Point(4096, 4096)), 0.0f, 1, colour);
        return id;
    }
    Vorel::Renderable& content(uint32_t id) {
        Vorel::UserInterface& ui = *uiRegistry_.get(id);
        return *ui.findElement(static_cast<int32_t>(ui.roots.front()))->renderable;
    }
    // One pass of the main loop.
    void runOnce() {
        time_ += 0.001;
        engineLoop_.pass(time_);
    }
    // Runs the main loop until `done` holds after a pass; false after 30 s.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            runOnce();
            if (done()) {
                return true;
            }
            compositor_.waitForEvents(wakeFd_, 0.005);
        }
        return false;
    }
    bool presented(uint32_t id) {
        const Vorel::Window& record = window(id);
        return record.lastResultValid && record.lastResultKind == 0 && !record.needsPresent;
    }
    // The main loop runs until every probe shows its colour.
    bool showsEverywhere(const std::vector<std::pair<Point, uint32_t>>& probes) {
        return runUntil([&] {
            for (const auto& [at, rgb] : probes) {
                if (control().pixel(static_cast<int>(at.x), static_cast<int>(at.y)) != rgb) {
                    return false;
                }
            }
            return true;
        });
    }

    double time_ = 0.0;
    EngineLoopRig engineLoop_{compositor_, uiRegistry_};
};

constexpr glm::vec4 black{0, 0, 0, 1};
constexpr glm::vec4 white{1, 1, 1, 1};
constexpr glm::vec4 green{0, 1, 0, 1};
constexpr glm::vec4 blue{0, 0, 1, 1};
// Where a 320x240 toplevel and a top bar show on the 1280x720 output.
const Point toplevelProbe{640, 360};
const Point barProbe{640, 20};

class StaleDrawTest : public EngineFrames {};

// A half-transparent white quad over black stores 188; drawn twice over
// itself, 224.
TEST_F(StaleDrawTest, AFrameWhoseAcquisitionFailedIsNotDrawnTwiceInTheNext) {
    layer_.setFaults("fail=vkAcquireNextImageKHR@2:VK_TIMEOUT");
    const TeskWindowCreateOptions request = toplevelRequest(320, 240, "tesk-stale");
    const uint32_t id = createWindow(request, black);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(runUntil([&] { return presented(id); }));
    // The animation keeps the window drawing every pass, as a script's would.
    auto& quad = static_cast<Vorel::Box&>(content(id));
    quad.setColor(white);
    UiTest::fadeToHalf(quad);
    engineLoop_.loop().frameRequested = true;
    bool failed = false;
    ASSERT_TRUE(runUntil([&] {
        failed = failed || window(id).lastResultKind == static_cast<int32_t>(Kind::RetryableFailure);
        return failed && presented(id);
    }));
    uint32_t shown = 0;
    ASSERT_TRUE(pumpUntil([&] {
        shown = control().pixel(static_cast<int>(toplevelProbe.x),
                                static_cast<int>(toplevelProbe.y));
        return shown != 0x000000;
    }));
    for (const int shift : {0, 8, 16}) {
        EXPECT_NEAR(static_cast<int>((shown >> shift) & 0xFF), 188, 3) << std::hex << shown;
    }
}

// A fault that meets a window's first frame, or the frame that brings new
// content, and what the window must still show.
struct FrameFaultRow {
    const char* name;
    const char* fault;
};

void PrintTo(const FrameFaultRow& row, std::ostream* out) {
    *out << row.name;
}

class UnpresentedFrameTest : public EngineFrames,
                             public ::testing::WithParamInterface<FrameFaultRow> {};

// The windows share the process's instance and so its counting of calls,
// which starts once both are made: the fault meets the window that makes
// the call first. A window's first frame acquires once and submits once,
// its second likewise.
TEST_P(UnpresentedFrameTest, IsDrawnAgainUntilTheWindowsShowTheirContent) {
    const TeskWindowCreateOptions barOptions = barRequest(0, 40, "tesk-bar");
    const TeskWindowCreateOptions toplevelOptions = toplevelRequest(320, 240, "tesk-toplevel");
    const uint32_t bar = createWindow(barOptions, green);
    const uint32_t toplevel = createWindow(toplevelOptions, green);
    ASSERT_NE(bar, 0u);
    ASSERT_NE(toplevel, 0u);
    layer_.setFaults(GetParam().fault);
    EXPECT_TRUE(showsEverywhere({{barProbe, 0x00FF00}, {toplevelProbe, 0x00FF00}}));
    // A static UI changes once, as a script's call would change it; the
    // frame that shows it is the next one.
    for (const uint32_t id : {bar, toplevel}) {
        static_cast<Vorel::Box&>(content(id)).setColor(blue);
    }
    engineLoop_.loop().frameRequested = true;
    EXPECT_TRUE(showsEverywhere({{barProbe, 0x0000FF}, {toplevelProbe, 0x0000FF}}));
}

const FrameFaultRow frameFaultRows[] = {
    {"FirstAcquireOutOfDate", "fail=vkAcquireNextImageKHR@1:VK_ERROR_OUT_OF_DATE_KHR"},
    {"FirstAcquireSurfaceLost", "fail=vkAcquireNextImageKHR@1:VK_ERROR_SURFACE_LOST_KHR"},
    {"FirstAcquireDeviceLost", "fail=vkAcquireNextImageKHR@1:VK_ERROR_DEVICE_LOST"},
    {"FirstSubmitDeviceLost", "fail=vkQueueSubmit@1:VK_ERROR_DEVICE_LOST"},
    {"NewContentAcquireDeviceLost", "fail=vkAcquireNextImageKHR@3:VK_ERROR_DEVICE_LOST"},
    {"NewContentSubmitDeviceLost", "fail=vkQueueSubmit@3:VK_ERROR_DEVICE_LOST"},
};
INSTANTIATE_TEST_SUITE_P(Faults, UnpresentedFrameTest, ::testing::ValuesIn(frameFaultRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace TeskTest
