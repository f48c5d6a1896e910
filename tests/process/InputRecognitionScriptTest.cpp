// Touch, coasting scrolls and input options on elements made through the C
// functions, in the executable on the test compositor: the handlers a script
// set hear what the compositor injects, and the options the script changes
// change what is recognised.
#include "CompositorScriptRun.h"
#include "LogRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A button at (20, 20)-(120, 120) and a scroller at (150, 20)-(280, 180)
// holding content 3000 high, in a window moved to (100, 100). The script
// changes options when the gesture before has ended, and quits on the last
// press.
const std::string recognitionScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import { setHandlers, setOptions } from 'Vorel/Input';
const until = async (holds) => {
  while (!holds()) await new Promise((resolve) => setTimeout(resolve, 20));
};
const row = (...words) => log.info(words.join(' '));
let maker;
const make = async (...box) => {
  maker.makeElement(...box);
  await until(() => maker.madeElement() !== 0);
  return maker.madeElement();
};
// Started, not awaited: the engine steps that make the elements come after the start-up.
export default function () { recognise(); }
async function recognise() {
  maker = await import('Module/elementmaker');
  const id = await C.createWindow({role: 'window', title: 'Gestures', size: {x: 300, y: 200}});
  const button = await make(id, 20, 20, 120, 120);
  const scroller = await make(id, 150, 20, 280, 180);
  await make(id, 0, 0, 130, 3000, scroller);
  // Coasting changes, and the offsets where the fingers left and coasting stopped.
  let coasted = 0;
  let held = 0;
  let stopped = -1;
  let flings = 0;
  await setHandlers(id, {onPress: async (e) => {
    row('window press', e.phase, e.button, e.source, e.local.x, e.local.y);
    if (e.phase === 'end' && e.button === 'secondary') {
      row('offset kept', (await UI.getScrollOffset(id, scroller)).y === stopped);
      quit();
    }
  }});
  let mousePresses = 0;
  await UI.setOnPress(id, button, async (e) => {
    row('button press', e.phase, e.source, e.local.x, e.local.y);
    if (e.phase === 'end' && e.source === 'mouse' && ++mousePresses === 1) {
      row('tolerance set', await UI.setInputOptions(id, button, {mouseTolerance: 50}));
    }
  });
  await UI.setOnActivate(id, button, (e) => row('button activate', e.source));
  await UI.setOnDrag(id, button, (e) => {
    if (e.phase !== 'change') row('button drag', e.phase, e.source);
  });
  // A long stop delay: the compositor's steps may come far apart on a loaded machine.
  await UI.setScroll(id, scroller, {stopDelayMs: 600000});
  await UI.setOnScroll(id, scroller, async (e) => {
    if (e.coasting) {
      ++coasted;
    } else if (e.phase === 'change') {
      held = e.scrollOffset.y;
      row('scroll change', held, e.scrollSource);
    } else {
      row('scroll', e.phase, e.scrollSource);
    }
    if (e.phase === 'end') {
      stopped = e.scrollOffset.y;
      const offset = await UI.getScrollOffset(id, scroller);
      row('coasted', coasted > 0, e.scrollOffset.y > held, offset.y === e.scrollOffset.y);
      coasted = 0;
      if (++flings === 1) {
        row('scrolled back', await UI.scrollTo(id, scroller, {x: 0, y: 0}));
      } else {
        row('buttons set', await setOptions(id, {buttons: ['secondary']}));
      }
    }
  });
  log.info('ready');
}
)";

// A mouse drag of 25 units down from the button's middle.
void dragOnButton(TeskTest::CompositorControl& control) {
    control.run("pointer move 170 170");
    control.run("pointer button left press");
    control.run("pointer move 170 195");
    control.run("pointer button left release");
}

// Finger scrolls of 30 units, each heard before the next is made, so that
// they come at distinct times and give the scroll a velocity; then the
// fingers lift.
void flingScroller(CompositorScriptRun& run) {
    run.control().run("pointer move 300 150");
    for (const char* offset : {"30", "60", "90"}) {
        run.control().run("pointer scroll vertical 30 source finger");
        ASSERT_TRUE(run.waitForRow(std::string("scroll change ") + offset));
    }
    run.control().run("pointer scroll-stop vertical");
}

// A finger drawn up the scroller in steps of 20 units, each heard before
// the next, then lifted.
void swipeScroller(CompositorScriptRun& run) {
    run.control().run("touch down 2 300 270");
    for (const char* step : {"250 20", "230 40", "210 60"}) {
        const std::string words(step);
        run.control().run("touch move 2 300 " + words.substr(0, 3));
        ASSERT_TRUE(run.waitForRow("scroll change " + words.substr(4)));
    }
    run.control().run("touch up 2");
}

TEST(InputRecognitionScriptTest, TouchCoastingAndOptionsReachTheHandlers) {
    CompositorScriptRun run(recognitionScript, {}, {}, TESK_ELEMENT_MAKER_DIR);
    if (!run.waitForRow("ready")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    ASSERT_TRUE(run.control().waitFor("mapped title=Gestures"));
    run.control().run("window title=Gestures move 100 100");
    dragOnButton(run.control());
    ASSERT_TRUE(run.waitForRow("tolerance set"));
    dragOnButton(run.control());
    run.control().run("touch down 0 150 150");
    run.control().run("touch up 0");
    run.control().run("touch down 1 150 250");
    run.control().run("touch up 1");
    flingScroller(run);
    ASSERT_TRUE(run.waitForRow("scrolled back"));
    swipeScroller(run);
    ASSERT_TRUE(run.waitForRow("buttons set"));
    run.control().run("pointer move 150 250");
    run.control().run("pointer click left");
    run.control().run("pointer click right");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(logRowsAboveDebug(outcome.output),
              (std::vector<std::string>{
                  "[ info ] ready",
                  // Beyond the default tolerance the press drags and does not activate.
                  "[ info ] button press start mouse 50 50", "[ info ] button drag start mouse",
                  "[ info ] button press change mouse 50 75", "[ info ] button drag end mouse",
                  "[ info ] button press end mouse 50 75", "[ info ] tolerance set true",
                  // Within the wider one it activates and does not drag.
                  "[ info ] button press start mouse 50 50",
                  "[ info ] button press change mouse 50 75",
                  "[ info ] button press end mouse 50 75", "[ info ] button activate mouse",
                  "[ info ] button press start touch 30 30",
                  "[ info ] button press end touch 30 30", "[ info ] button activate touch",
                  "[ info ] window press start primary touch 50 150",
                  "[ info ] window press end primary touch 50 150",
                  "[ info ] scroll start finger", "[ info ] scroll change 30 finger",
                  "[ info ] scroll change 60 finger", "[ info ] scroll change 90 finger",
                  // It coasted beyond where the fingers left it and stopped there.
                  "[ info ] scroll end finger", "[ info ] coasted true true true",
                  "[ info ] scrolled back true",
                  // A touch drag scrolls as fingers on a touchpad do, and coasts too.
                  "[ info ] scroll start finger", "[ info ] scroll change 20 finger",
                  "[ info ] scroll change 40 finger", "[ info ] scroll change 60 finger",
                  "[ info ] scroll end finger", "[ info ] coasted true true true",
                  // Only the secondary button presses once the window takes only it.
                  "[ info ] buttons set true", "[ info ] window press start secondary mouse 50 150",
                  "[ info ] window press end secondary mouse 50 150",
                  "[ info ] offset kept true"}))
        << outcome.output << outcome.errors;
}

} // namespace
