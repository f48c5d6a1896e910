// Raw input in the executable: a script's press handler on a raw window's
// element hears the stand-in seat's mouse and touchscreen in the element's
// own coordinates, and the compositor module's raw functions and events
// work on the real session, hot-plug included.

#include "LogRows.h"
#include "RawScriptRun.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/vulkan/DisplayAcquisitionRules.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Runs the whole session from one unawaited start(), turning each promise into text by outcome()
// so that a refusal becomes a row and the steps after it still run. The device list is sorted
// before it is logged, which makes its row independent of the order of listing. Nothing but the
// displaysChanged handler ends the script, so the test has to unplug a display to finish.
const std::string inputScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
const row = (...parts) => log.info(parts.join(' '));
const outcome = (promise) => promise.then((value) => 'resolved ' + value, (e) => e.message);
const at = (x, y, w, h) => ({ aabb: { min: { x, y }, max: { x: x + w, y: y + h } }, width: w, height: h });
const box = (w, h, colour) => ({ type: 'box', aabb: { min: { x: 0, y: 0 }, max: { x: w, y: h } }, colour });
const devices = async () => (await C.listInputDevices())
  .map((d) => [d.deviceId, d.name, d.display || '-', d.capabilities].join(' ')).sort().join(', ');
export default function () { start(); }
async function start() {
  on('windowFocusChanged', (e) => row('focus', e.id, e.focused));
  on('windowOutputStateChanged', (e) => row('output', e.id, e.state));
  on('displaysChanged', () => { row('displays changed'); quit(); });
  const first = await C.createWindow({ role: 'raw' });
  const second = await C.createWindow({ role: 'raw' });
  const root = await UI.createElement(second, { item: at(0, 0, 32, 48), child: [
    { item: at(8, 4, 16, 8), renderable: box(16, 8, '#ff0000'),
      onPress: (e) => row('press', e.phase, e.source, e.local.x, e.local.y) }] });
  await UI.attachRoot(second, root);
  const displays = await C.listDisplays({ backend: 'drm' });
  row('displays', displays.map((d) => d.name).join(' '));
  row('devices', await devices());
  row('bind keyboard', await outcome(C.setInputDeviceOutput('usb-keyboard:keyboard', '')));
  row('bind touch', await outcome(C.setInputDeviceOutput('usb-touch:pointer', displays[1].display)));
  row('bound', (await devices()).includes('Touchscreen ' + displays[1].display));
  row('focus first', await outcome(C.focusWindow(first)));
  row('overlap', await outcome(C.setOutputPosition(second, { x: 32, y: 0 })));
  row('move', await outcome(C.setOutputPosition(second, { x: 100, y: 0 })));
  row('ready');
}
)";

// The outputs are 64 and 32 columns wide. The script's refused position x=32 would lay the second
// one over columns 32 to 63, inside a first output starting at 0; x=100 leaves it clear of those
// 64 columns.
const char* const twoSmallDisplays = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 64x48@60 preferred
  vulkan-mode 64x48@60000
connector id=42 type=11 index=2 state=connected size=300x340
  drm-mode 32x48@60 preferred
  vulkan-mode 32x48@60000
)";

// Connector 41 stays word for word as above, so the hot-plug takes away the second display and
// changes nothing else.
const char* const withoutSecond = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 64x48@60 preferred
  vulkan-mode 64x48@60000
)";

// The script's device ids are built on these entries: ID_PATH, a colon and a kind, as in
// usb-mouse:pointer. The touchscreen's id ends in pointer too, so usb-touch:pointer is the one to
// bind.
const char* const devices[][2] = {
    {"input/event0", "name Mouse\ncapabilities pointer\nproperty ID_PATH=usb-mouse\n"},
    {"input/event1", "name Touchscreen\ncapabilities touch\nproperty ID_PATH=usb-touch\n"},
    {"input/event2", "name Keyboard\ncapabilities keyboard\nproperty ID_PATH=usb-keyboard\n"
                     "property ID_INPUT_KEYBOARD=1\n"},
};

// Keeps the order of logging. The start needs no word boundary, so "b" gathers both the bind and
// the bound rows.
std::vector<std::string> rowsStarting(const std::vector<std::string>& rows, const std::string& start) {
    std::vector<std::string> kept;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept),
                 [&](const std::string& row) { return row.starts_with("[ info ] " + start); });
    return kept;
}

// Under each of the layer's display acquisition rules.
class RawInputScriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RawInputScriptTest, AScriptHearsRawPointerAndTouchAndArrangesDevicesAndOutputs) {
    // The card and the input devices are written first because making the RawScriptRun already
    // starts the executable.
    TeskTest::writeDeviceFile("dri/card0", twoSmallDisplays);
    for (const auto& [path, text] : devices) {
        TeskTest::writeDeviceFile(path, text);
    }
    RawScriptRun run({{"index.js", inputScript}}, GetParam());
    ASSERT_TRUE(run.waitForRow("ready")) << run.outputText();
    // The second output now lies at (100, 0); its element at (8, 4) there.
    for (const char* command : {"motion event0 112 8", "button event0 272 press",
                                "button event0 272 release", "touch-down event1 0 0.5 0.125",
                                "touch-up event1 0"}) {
        // The mouse lands at 112 - 100 - 8 = 4 and 8 - 4 = 4 in the element. The touch is given in
        // fractions of the 32x48 output it was bound to: 0.5 * 32 = 16 and 0.125 * 48 = 6, less
        // (8, 4), make (8, 2).
        run.process().command(command);
    }
    // This is the last of the four press rows, so the commands above have been heard before the
    // display goes.
    ASSERT_TRUE(run.waitForRow("press end touch 8 2")) << run.outputText();
    TeskTest::writeDeviceFile("dri/card0", withoutSecond);
    // The card must already read differently when the event arrives; the change makes the script
    // quit, which lets finish return.
    run.process().command("hotplug card0");
    EXPECT_EQ(run.process().finish(), 0);
    for (const auto& [path, text] : devices) {
        TeskTest::removeDeviceFile(path);
    }

    const std::vector<std::string> rows = logRowsOf(run.outputText());
    EXPECT_THAT(troubleRows(rows), ::testing::IsEmpty());
    EXPECT_THAT(rowsStarting(rows, "displays"), ElementsAre("[ info ] displays HDMI-A-1 HDMI-A-2",
                                                            "[ info ] displays changed"));
    // Logged before the touchscreen is bound, so its display still shows as a dash.
    EXPECT_THAT(rowsStarting(rows, "devices"),
                ElementsAre("[ info ] devices usb-keyboard:keyboard Keyboard - 1, "
                            "usb-mouse:pointer Mouse - 2, usb-touch:pointer Touchscreen - 4"));
    EXPECT_THAT(rowsStarting(rows, "b"),
                ElementsAre("[ info ] bind keyboard Unknown raw input device or output",
                            "[ info ] bind touch resolved true", "[ info ] bound true"));
    // The window events and the answer of focusWindow share this start, so their order is checked
    // together: asking for the first window adds no second "focus 1 true".
    EXPECT_THAT(rowsStarting(rows, "focus"),
                ElementsAre("[ info ] focus 1 true", "[ info ] focus first resolved true",
                            "[ info ] focus 1 false", "[ info ] focus 2 true",
                            "[ info ] focus 2 false", "[ info ] focus 1 true"))
        << "the press focuses the second window; its suspension gives the focus back";
    EXPECT_THAT(rowsStarting(rows, "overlap"),
                ElementsAre("[ info ] overlap Invalid or overlapping raw output position"));
    EXPECT_THAT(rowsStarting(rows, "move"), ElementsAre("[ info ] move resolved true"));
    EXPECT_THAT(rowsStarting(rows, "output"),
                ElementsAre("[ info ] output 1 active", "[ info ] output 2 active",
                            "[ info ] output 2 suspended"))
        << "unplugged, the second display's window is suspended";
    EXPECT_THAT(rowsStarting(rows, "press"),
                ElementsAre("[ info ] press start mouse 4 4", "[ info ] press end mouse 4 4",
                            "[ info ] press start touch 8 2", "[ info ] press end touch 8 2"));
}

// The acquisition rule reaches the layer through GetParam and the RawScriptRun constructor.
INSTANTIATE_TEST_SUITE_P(DisplayAcquisition, RawInputScriptTest,
                         TeskTest::displayAcquisitionRules(), TeskTest::displayAcquisitionName);

} // namespace
