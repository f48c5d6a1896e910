/*
 * Runs the raw example on two described displays and checks the picture scanned out on each. The
 * device file has to be in place before the run starts. Once the script reports its second window,
 * old pictures are removed and VT switches make it draw again, so the checks read later frames;
 * SIGTERM must then end it with exit code 0.
 */
#include "ExampleFiles.h"
#include "LogRows.h"
#include "RawScriptRun.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/vulkan/DisplayAcquisitionRules.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>

namespace {

constexpr std::uint32_t background = 0x1e1e2e;
constexpr std::uint32_t blue = 0x89b4fa;
constexpr std::uint32_t green = 0xa6e3a1;

// The two modes have their sides swapped, so a picture sent to the wrong display fails on width as
// well as on colour.
const char* const twoDisplays = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 320x240@60 preferred
  vulkan-mode 320x240@60000
connector id=42 type=11 index=2 state=connected size=400x300
  drm-mode 240x320@60 preferred
  vulkan-mode 240x320@60000
)";

// Each display shows its header and its square. The example draws nothing
// more once its UI is up, so a VT switch away and back has it draw anew.
// Under each of the layer's display acquisition rules.
class ExampleRawTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleRawTest, EachDisplayShowsItsNameAndSquareUntilSigterm) {
    TeskTest::writeDeviceFile("dri/card0", twoDisplays);
    RawScriptRun run(exampleFiles("raw"), GetParam());
    ASSERT_TRUE(run.waitForRow("raw window on HDMI-A-2"));
    for (int round = 0; round < 2; ++round) {
        for (const std::uint32_t connector : {41u, 42u}) {
            // A picture found after this was written after the removal.
            std::filesystem::remove(run.picture(connector));
        }
        run.switchVtAwayAndBack();
    }
    const struct {
        std::uint32_t connector;
        int width, height;
        std::uint32_t colour;
    } displays[] = {{41, 320, 240, blue}, {42, 240, 320, green}};
    for (const auto& display : displays) {
        const auto shown = run.waitForScanout(display.connector, [&](const auto& picture) {
            // The 40 puts the point 20 rows below the centre: (160, 140) on the first display,
            // (120, 180) on the second.
            return picture.at(display.width / 2, (display.height + 40) / 2) == display.colour;
        });
        ASSERT_TRUE(shown) << display.connector;
        EXPECT_EQ(shown->width, display.width);
        // The last column, so the header must span the full width.
        EXPECT_EQ(shown->at(display.width - 1, 2), display.colour) << "header";
        EXPECT_EQ(shown->at(2, display.height - 2), background);
    }
    EXPECT_EQ(run.endWith(SIGTERM), 0);
    EXPECT_EQ(troubleRows(logRowsOf(run.outputText())), std::vector<std::string>{})
        << run.outputText();
}

INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, ExampleRawTest, TeskTest::displayAcquisitionRules(),
                         TeskTest::displayAcquisitionName);

} // namespace
