// The executable with a script's raw window on the stand-in seat: keys typed
// through the seat's control socket, a dead key among them, reach the
// script's text handler.

#include "KeyboardEnvironment.h"
#include "tests/process/AssetDirectory.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/raw/RawSeatProcess.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"

#include <gmock/gmock.h>
#include <linux/input-event-codes.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

constexpr const char* typingScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import * as C from 'Tesk/Compositor';
export default function () { start(); }
async function start() {
  // The window takes the keyboard as it is made: listen first.
  const window = {id: 0};
  on('windowFocusChanged', (e) => log.info('focused ' + e.focused));
  on('textInput', (e) => log.info('typed ' + e.text + ' ' + (e.id === window.id)));
  window.id = await C.createWindow({role: 'raw'});
}
)";

// The log rows of the program's output, without their times.
std::vector<std::string> rowsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        const auto row = line.find("[ info ] ");
        if (row != std::string::npos) {
            rows.push_back(line.substr(row));
        }
    }
    return rows;
}

class RawKeyboardScriptTest : public ::testing::Test {
protected:
    RawKeyboardScriptTest() {
        layer_.setDisplayAcquisition("per-gpu");
        TeskTest::writeDeviceFile("dri/card0", "owner any\n"
                                               "connector id=41 type=11 index=1 state=connected size=600x340\n"
                                               "  drm-mode 64x48@60 preferred\n"
                                               "  vulkan-mode 64x48@60000\n");
        TeskTest::writeDeviceFile("input/event0", "name Keyboard\ncapabilities keyboard\n"
                                                  "property ID_INPUT_KEYBOARD=1\n");
    }
    ~RawKeyboardScriptTest() override {
        TeskTest::removeDeviceFile("input/event0");
        TeskTest::removeDeviceFile("dri/card0");
    }

    // Dead keys from the international layout, composed for a UTF-8 locale.
    TeskTest::KeyboardEnvironment keyboard_{"us", "intl", "en_US.UTF-8"};
    TeskTest::VulkanLayerEnvironment layer_;
    AssetDirectory assets_{{{"index.js", typingScript}}};
};

TEST_F(RawKeyboardScriptTest, TypedKeysAndAComposedCharacterReachTheScript) {
    TeskTest::RawSeatProcess tesk(TESK_EXECUTABLE, {"-m", assets_.path().string()});
    ASSERT_TRUE(tesk.waitForLineEnding("[ info ] focused true"))
        << "the window never took the keyboard: " << ::testing::PrintToString(tesk.output());
    for (const unsigned code : {KEY_H, KEY_APOSTROPHE, KEY_E, KEY_DOT}) {
        for (const char* state : {"press", "release"}) {
            const std::vector<std::string> reply =
                tesk.command("key event0 " + std::to_string(code) + " " + state);
            ASSERT_EQ(reply.back(), "ok 1");
        }
    }
    // Ended only once every key was answered: a script quitting on the last
    // press would race the test's release of that key.
    ASSERT_TRUE(tesk.waitForLineEnding("[ info ] typed . true"))
        << ::testing::PrintToString(tesk.output());
    tesk.signal(SIGTERM);
    EXPECT_EQ(tesk.finish(), 0);
    EXPECT_THAT(rowsOf(tesk.output()),
                ElementsAre("[ info ] focused true", "[ info ] typed h true",
                            "[ info ] typed \xC3\xA9 true", "[ info ] typed . true"));
}

} // namespace
