// Scripts using "Vorel/Input" and "Vorel/UserInterface" through the
// executable on the test compositor: window-level handlers hear presses
// made on the compositor, and bad arguments or unknown windows answer as
// the script expects.
#include "CompositorScriptRun.h"
#include "LogRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rejected calls are made without awaiting them, so `thrown` catches a call that throws at
// once; one that merely returned a promise would log "no error". The `heard` handler writes "-"
// where an event has no phase, as `activate` has none, and it quits the engine on `activate`, so
// the script ends by itself only once a full click has been heard. "ready" is logged last, after
// the rejected calls and the unknown-window calls have answered.
const std::string windowHandlersScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import { setHandlers, setOptions } from 'Vorel/Input';
const thrown = (call) => {
  try { call(); return 'no error'; } catch (e) { return e.name + ': ' + e.message; }
};
const never = () => log.info('never called');
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Pressing', size: {x: 300, y: 200}});
  const heard = (e) => {
    log.info([e.kind, e.phase || '-', e.windowId === id, e.button, e.source, e.targetId].join(' '));
    if (e.kind === 'activate') quit();
  };
  log.info('set ' + await setHandlers(id, {onPress: heard, onActivate: heard}));
  for (const call of [
    () => setHandlers(id),
    () => setHandlers(id, null),
    () => setHandlers(id, {onPress: never, onDrag: 1}),
    () => setHandlers(id, {onHover: 'f'}),
    () => UI.setOnPress(id, 1, 5),
    () => UI.setOnPress(id, 1),
    () => UI.setRotation(id, 2),
    () => setOptions(id),
  ]) {
    log.info('thrown ' + thrown(call));
  }
  log.info('unknown ' + [
    await setHandlers(4242, {onPress: never}),
    await setHandlers(-1, {onPress: never}),
    await setOptions(4242, {}),
    await UI.setOnPress(id, 999, never),
    await UI.setOnPress(id, 0, never),
    await UI.setHitTarget(4242, 1, true),
    await UI.attachRoot('abc', 1),
  ].join(' '));
  log.info('ready');
}
)";

// The window set stays in force after the calls that throw, and the
// unknown-window calls install nothing that could hear the press. The
// window's handlers hear the window (0) as their target.
TEST(WindowInputScriptTest, WindowHandlersHearPressesAndBadCallsAnswerAtOnce) {
    CompositorScriptRun run(windowHandlersScript);
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    // The script's "ready" row says nothing about the compositor's side, so the window is waited
    // for there before it is moved by its title.
    ASSERT_TRUE(run.control().waitFor("mapped title=Pressing"));
    // A 300x200 window moved to 100,100 reaches to 400,300, so the pointer at 150,150 is well
    // inside it.
    run.control().run("window title=Pressing move 100 100");
    run.control().run("pointer move 150 150");
    // One click gives three rows: press start, press end and activate. The last of them makes the
    // script quit.
    run.control().run("pointer click left");
    const TeskProcess::Outcome outcome = run.finish();
    // A script that never hears `activate` never quits, so a killed run is reported first, with
    // its output, before the rows are compared.
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    // The rows are compared whole and in order, so a "never called" row or a second press row
    // would fail the test. The eight "thrown" rows follow the order of the script's array. A
    // missing argument is a TypeError from the argument count; `null` passes that count and fails
    // when `onPress` is read from it; a value that is no function gets as far as the handler check
    // and gives an InternalError. The seven `false` values answer the seven unknown-target calls
    // in turn.
    EXPECT_EQ(
        logRowsOf(outcome.output),
        (std::vector<std::string>{
            "[ info ] set true",
            "[ info ] thrown TypeError: Expected at least 2 arguments but received 1",
            "[ info ] thrown TypeError: cannot read property 'onPress' of null",
            "[ info ] thrown InternalError: onDrag must be a function",
            "[ info ] thrown InternalError: onHover must be a function",
            "[ info ] thrown InternalError: input handler must be a function or null",
            "[ info ] thrown TypeError: Expected at least 3 arguments but received 2",
            "[ info ] thrown TypeError: Expected at least 3 arguments but received 2",
            "[ info ] thrown TypeError: Expected at least 2 arguments but received 1",
            "[ info ] unknown false false false false false false false", "[ info ] ready",
            "[ info ] press start true primary mouse 0", "[ info ] press end true primary mouse 0",
            "[ info ] activate - true primary mouse 0"}))
        << outcome.output << outcome.errors;
}

// `makeElement` gives no element back at once: `madeElement` stays 0 until the element exists, so
// the script polls it every 20 ms and sets the element's handlers after that. The press handler
// logs first, quits on the second "end" and then throws in each phase, so the last throw still
// comes after `quit` was asked for.
const std::string elementHandlerScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import { setHandlers } from 'Vorel/Input';
const until = async (holds) => {
  while (!holds()) await new Promise((resolve) => setTimeout(resolve, 20));
};
// Started, not awaited: the engine steps that make the element come after the start-up.
export default function () { pressElement(); }
async function pressElement() {
  const maker = await import('Module/elementmaker');
  const id = await C.createWindow({role: 'window', title: 'Elements', size: {x: 300, y: 200}});
  maker.makeElement(id, 50, 50, 150, 150);
  await until(() => maker.madeElement() !== 0);
  const element = maker.madeElement();
  let presses = 0;
  await setHandlers(id, {onPress: (e) => log.info('window press ' + e.phase + ' ' + e.local.x)});
  await UI.setOnScroll(id, element, (e) => log.info(
    ['scroll', e.scroll.x, e.scroll.y, e.unit, e.scrollSource, e.local.x].join(' ')));
  log.info('set ' + await UI.setOnPress(id, element, (e) => {
    log.info(['press', e.phase, e.targetId === element, e.windowId === id, e.local.x, e.local.y]
      .join(' '));
    if (e.phase === 'end' && ++presses === 2) quit();
    throw new Error('handler fault');
  }));
  log.info('ready');
}
)";

// An element made through the C functions hears a wheel step and presses on
// it through the handlers a script set, and goes on hearing after its press
// handler threw; the window's own handler hears only the press beside it.
TEST(WindowInputScriptTest, ElementHandlersHearTheWheelAndPressesAfterThrowing) {
    CompositorScriptRun run(elementHandlerScript, {}, {}, TESK_ELEMENT_MAKER_DIR);
    if (!run.waitForRow("ready")) {
        // The outcome is kept in a variable so that both of its streams can be shown from one
        // `finish` call.
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    ASSERT_TRUE(run.control().waitFor("mapped title=Elements"));
    run.control().run("window title=Elements move 100 100");
    // With the window at 100,100 this is 20,20 inside it, short of the element that begins at
    // 50,50. The click goes to the window's own handler, which logs the 20.
    run.control().run("pointer move 120 120");
    run.control().run("pointer click left");
    // Now the pointer is at 100,100 in the window, which is 50,50 in the element: the local
    // position that the scroll and press rows carry.
    run.control().run("pointer move 200 200");
    // The script hears the one discrete step, "0 1 step", and not the distance of 15.
    run.control().run("pointer scroll vertical 15 discrete 1");
    // Two clicks are needed: the first makes the handler throw, the second shows that it is still
    // installed, and the end of the second makes the script quit.
    run.control().run("pointer click left");
    run.control().run("pointer click left");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    const std::vector<std::string> thrown{"[ error ] Error: handler fault",
                                          "[ error ] JavaScript stack:"};
    // The first five rows come before any throw: two from the set-up, two from the click beside
    // the element and one from the wheel.
    std::vector<std::string> expected{
        "[ info ] set true", "[ info ] ready", "[ info ] window press start 20",
        "[ info ] window press end 20", "[ info ] scroll 0 1 step wheel 50"};
    // Four press phases follow, each with its press row and the two error rows of its throw, which
    // makes twelve more rows. No "window press" row is among them, as the window's handler stays
    // silent for presses on the element.
    for (const char* phase : {"start", "end", "start", "end"}) {
        expected.push_back(std::string("[ info ] press ") + phase + " true true 50 50");
        expected.insert(expected.end(), thrown.begin(), thrown.end());
    }
    EXPECT_EQ(logRowsAboveDebug(outcome.output), expected) << outcome.output << outcome.errors;
}

} // namespace
