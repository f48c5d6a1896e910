/*
 * Checks raw windows in the executable twice: with /dev/dri gone, where the log must hold the
 * refusals, and on an emulated 64x48 display, where a drawn frame is read back before SIGTERM ends
 * the run. Making a RawScriptRun starts the executable, so /dev is arranged before that.
 */
#include "LogRows.h"
#include "RawScriptRun.h"
#include "tests/support/raw/PrivateDevices.h"

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// outcome() turns a rejection into its message, so one refusal does not keep the later calls or
// quit() from running.
const std::string rawScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
const outcome = (promise) => promise.then((value) => 'resolved ' + value, (e) => e.message);
export default function () { start(); }
async function start() {
  log.info('raw window: ' + await outcome(C.createWindow({role: 'raw', position: {x: 0, y: 0}})));
  log.info('drm displays: ' + await outcome(C.listDisplays({backend: 'drm'})));
  log.info('devices: ' + await outcome(C.listInputDevices()));
  log.info('bind: ' + await outcome(C.setInputDeviceOutput('event0', '')));
  log.info('focus: ' + await outcome(C.focusWindow(1)));
  log.info('position: ' + await outcome(C.setOutputPosition(1, {x: 0, y: 0})));
  quit();
}
)";

// Without a DRM device no raw window or raw display listing is made, and
// without a raw session every raw-only function refuses with its own text.
TEST(RawScriptTest, RawFunctionsRefuseWithoutADrmDevice) {
    // Hidden before the run starts and put back as soon as it has ended, ahead of the checks, so
    // that tests after this one find the directory again.
    std::filesystem::rename("/dev/dri", "/dev/dri.away");
    RawScriptRun run({{"index.js", rawScript}});
    EXPECT_EQ(run.process().finish(), 0);
    std::filesystem::rename("/dev/dri.away", "/dev/dri");
    const std::string output = run.outputText();
    EXPECT_EQ(
        logRowsOf(output),
        (std::vector<std::string>{"[ info ] raw window: filesystem error: directory iterator "
                                  "cannot open directory: No such file or directory [/dev/dri]",
                                  "[ info ] drm displays: Failed to list displays",
                                  "[ info ] devices: Raw input session is unavailable",
                                  "[ info ] bind: Unknown raw input device or output",
                                  "[ info ] focus: Raw window cannot receive keyboard focus",
                                  "[ info ] position: Invalid or overlapping raw output position"}))
        << output;
}

// The red box covers columns 8 to 23 and rows 4 to 11 of a blue window. `phase ^= 1` moves the
// green tick between x 60 and 61 every 30 ms, so each move changes the picture.
const std::string boxScript = R"(
import * as log from 'Vorel/Log';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
const at = (x, y, w, h) => ({ aabb: { min: { x, y }, max: { x: x + w, y: y + h } }, width: w, height: h });
const box = (w, h, colour) => ({ type: 'box', aabb: { min: { x: 0, y: 0 }, max: { x: w, y: h } }, colour });
export default function () { start(); }
async function start() {
  const id = await C.createWindow({ role: 'raw' });
  await C.setClearColour(id, 0, 0, 1, 1);
  const root = await UI.createElement(id, { item: at(0, 0, 64, 48), child: [
    { item: at(8, 4, 16, 8), renderable: box(16, 8, '#ff0000') },
    { id: 'tick', item: at(60, 44, 2, 2), renderable: box(2, 2, '#00ff00') }] });
  await UI.attachRoot(id, root);
  // A frame now and then, so that a picture taken away is written again.
  const tick = await UI.getElementById(id, 'tick');
  let phase = 0;
  setInterval(() => UI.setPosition(id, tick, { x: 60 + (phase ^= 1), y: 44 }), 30);
  log.info('raw window ' + id);
}
)";

const char* const smallCard = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 64x48@60 preferred
  vulkan-mode 64x48@60000
)";

TEST(RawScriptTest, AScriptDrawsInARawWindowAndSigtermRestoresTheVt) {
    TeskTest::writeDeviceFile("dri/card0", smallCard);
    RawScriptRun run({{"index.js", boxScript}});
    ASSERT_TRUE(run.waitForRow("raw window 1"));
    // Early frames may lack the box, so a picture counts only when the box's first pixel and its
    // last, (8 + 16 - 1, 4 + 8 - 1) = (23, 11), are red.
    const auto shown = run.waitForScanout(41, [](const TeskTest::ScanoutPicture& picture) {
        return picture.at(8, 4) == 0xff0000 && picture.at(23, 11) == 0xff0000;
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->at(8, 4), 0xff0000u);
    // Just beyond either corner the clear colour must show, which pins the box's place and size.
    EXPECT_EQ(shown->at(24, 12), 0x0000ffu);
    EXPECT_EQ(shown->at(7, 3), 0x0000ffu);
    // This script never quits by itself; the signal is what ends it.
    EXPECT_EQ(run.endWith(SIGTERM), 0);
    EXPECT_THAT(run.output(), Contains(HasSubstr("[raw] restored tty=/dev/tty1 display=0 "
                                                 "keyboard=3 vt-mode=0")));
}

} // namespace
