// Scripts using "Tesk/Compositor" through the executable on the test
// compositor: windows of each role described by the module and drawn, keys
// and modifiers of the focused window heard as events (gaining the focus is
// no key), a clear colour shown as soon as it is set. Every script starts
// its work from its default export rather than awaiting it there: a loaded
// machine may make windows slower than a start-up is given.
#include "CompositorScriptRun.h"
#include "LogRows.h"
#include "tests/support/wayland/TestSessionLock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs scripts and the compositor in step, then checks the log as a whole. Each raw string here is
// a script for a CompositorScriptRun. Where input follows, the test first waits for a row such as
// "ready", logged once the handlers are registered, and for the compositor to report the window
// mapped; input sent earlier could miss its window. A script calls quit after the last step it
// expects, so finish returns the complete log and the rows are compared in order as one list. In
// this script that last step is keyUp 42, the release of shift.
const std::string windowsScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { describeAndListen(); }
async function describeAndListen() {
  const ids = [
    await C.createWindow({role: 'background'}),
    await C.createWindow({role: 'bar', edge: 'top', thickness: 30}),
    await C.createWindow({role: 'overlay', anchor: 'bottom-right', size: {x: 200, y: 100}}),
    await C.createWindow({role: 'window', title: 'Typing', size: {x: 300, y: 200}}),
  ];
  for (const id of ids) {
    const info = await C.getWindowInfo(id);
    log.info(['info', info.role, info.edge || '-', info.anchor || '-', info.width > 0].join(' '));
  }
  const listed = await C.listWindows();
  log.info('listed ' + listed.length + ' ' + ids.every((id) => listed.includes(id)));
  await C.setClearColour(ids[0], 1, 0, 0, 1);
  log.info('cursor ' + await C.setCursor(ids[3], ''));
  on('keyDown', (e) => {
    log.info('keyDown ' + e.key + ' ' + (e.id === ids[3]));
    // The bar shows nothing but its clear colour, and draws only when asked.
    if (e.key === 30) C.setClearColour(ids[1], 0, 0, 1, 1);
  });
  on('keyUp', (e) => {
    log.info('keyUp ' + e.key + ' ' + (e.id === ids[3]));
    if (e.key === 42) quit();
  });
  on('keyModifiers', (e) => {
    if (e.depressed === 0) return;
    log.info(['keyModifiers', e.depressed, e.latched, e.locked, e.group, e.id === ids[3]].join(' '));
  });
  on('textInput', (e) => log.info('textInput ' + e.text));
  log.info('ready');
}
)";

// Two taps carry the exchange: a plain a (key 30) makes the script turn the bar blue, and shift+a
// ends the script when key 42 comes up again.
TEST(CompositorScriptTest, WindowsOfEveryRoleAreDescribedDrawnAndHeard) {
    // The two further arguments bring the compositor channel's trace into the output, which the
    // last check of this test searches for the cursor message.
    CompositorScriptRun run(windowsScript, {}, {}, {}, {"--verbose", "compositor"});
    // The streamed message is evaluated only when the assertion fails, so finish does not wait for
    // the process here while the script still expects input.
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    // The background fills the output where nothing covers it.
    EXPECT_TRUE(run.waitForPixel(10, 360, 0xff0000));
    // "ready" tells that the script's calls resolved, not what the compositor has mapped, and the
    // next command picks the window by its title.
    ASSERT_TRUE(run.control().waitFor("mapped title=Typing"));
    run.control().run("window title=Typing focus");
    run.control().run("key tap a");
    // The bar, long drawn clear (transparent), shows the colour the key asked for.
    EXPECT_TRUE(run.waitForPixel(900, 10, 0x0000ff)) << std::hex << run.control().pixel(900, 10);
    // Shift goes down first, so the rows are keyDown 42, keyModifiers 1, then keyDown 30 with the
    // text "A". The script drops modifier events whose depressed value is 0, so the release of
    // shift leaves only keyUp 42.
    run.control().run("key tap shift+a");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    // Comparing the whole list also proves what must not appear: a key event made by gaining the
    // focus, or a second report of one press, would add a row. The trace lines are no part of
    // these rows.
    EXPECT_EQ(logRowsOf(outcome.output),
              (std::vector<std::string>{
                  "[ info ] info background background - true", "[ info ] info bar top - true",
                  "[ info ] info overlay - bottom-right true",
                  "[ info ] info window xdg-window - true", "[ info ] listed 4 true",
                  "[ info ] cursor false", "[ info ] ready", "[ info ] keyDown 30 true",
                  "[ info ] textInput a", "[ info ] keyUp 30 true", "[ info ] keyDown 42 true",
                  "[ info ] keyModifiers 1 0 0 0 true", "[ info ] keyDown 30 true",
                  "[ info ] textInput A", "[ info ] keyUp 30 true", "[ info ] keyUp 42 true"}))
        << outcome.output << outcome.errors;
    // A cursor left unchanged says so on the compositor's trace channel.
    EXPECT_NE(outcome.output.find("[compositor] set cursor: wayland-cursor theme unavailable, "
                                  "invalid theme, or pointer not ready; cursor not changed"),
              std::string::npos);
}

// Two windows; every key and modifier state either hears is logged with
// its title. Started, not awaited: making two windows may outlast the
// start-up's bound.
const std::string focusMoveScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { listen(); }
async function listen() {
  const names = {};
  names[await C.createWindow({role: 'window', title: 'First', size: {x: 200, y: 100}})] = 'A';
  names[await C.createWindow({role: 'window', title: 'Second', size: {x: 200, y: 100}})] = 'B';
  // From the first key on: each window's mapping may have given it the focus.
  let typing = false;
  on('keyDown', (e) => {
    typing = true;
    log.info(names[e.id] + ' keyDown ' + e.key);
  });
  on('keyUp', (e) => {
    log.info(names[e.id] + ' keyUp ' + e.key);
    if (e.key === 46) quit();
  });
  on('keyModifiers', (e) => {
    if (typing) log.info(names[e.id] + ' keyModifiers ' + e.depressed);
  });
  log.info('ready');
}
)";

// Keys held while the focus moves from A to B: A hears them released at
// once and its modifiers cleared; B hears neither their press nor their
// release, only the modifier state the compositor gives it.
TEST(CompositorScriptTest, KeysHeldWhenTheFocusLeavesAreReleasedInTheirWindow) {
    // Default options suffice: the windows draw nothing that is checked, and the log rows alone
    // tell which window heard what.
    CompositorScriptRun run(focusMoveScript);
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    // Both windows must be mapped before the first focus command. One mapped later could take the
    // focus from First in the middle of the key presses.
    ASSERT_TRUE(run.control().waitFor("mapped title=First"));
    ASSERT_TRUE(run.control().waitFor("mapped title=Second"));
    run.control().run("window title=First focus");
    // Shift is held before a, so at the move of the focus there is both a plain key and a modifier
    // state to be taken back from A.
    run.control().run("key press Shift_L");
    run.control().run("key press a");
    // Both presses must have reached A before the focus leaves it; key 30 is the later of the two,
    // so its row covers shift as well.
    ASSERT_TRUE(run.waitForRow("A keyDown 30"));
    // This one command accounts for five rows: A's keyUp 30, keyUp 42 and keyModifiers 0, then B's
    // keyModifiers 1, as shift is still held down.
    run.control().run("window title=Second focus");
    // The real release of a happens while B has the focus and must log nothing, for B never heard
    // the press.
    run.control().run("key release a");
    // B gets no keyUp 42 either; only its modifier state drops from 1 to 0.
    run.control().run("key release Shift_L");
    // Coming back gives A its modifier state anew, which is the second "A keyModifiers 0" row.
    run.control().run("window title=First focus");
    // Key c is 46, whose release makes the script quit. It also shows that A still hears ordinary
    // keys after the forced releases.
    run.control().run("key tap c");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(logRowsOf(outcome.output),
              (std::vector<std::string>{
                  "[ info ] ready", "[ info ] A keyDown 42", "[ info ] A keyModifiers 1",
                  "[ info ] A keyDown 30", "[ info ] A keyUp 30", "[ info ] A keyUp 42",
                  "[ info ] A keyModifiers 0", "[ info ] B keyModifiers 1",
                  "[ info ] B keyModifiers 0", "[ info ] A keyModifiers 0",
                  "[ info ] A keyDown 46", "[ info ] A keyUp 46"}))
        << outcome.output << outcome.errors;
}

// Key b (48) reads a long text, and other keys run the short exchange, so one script serves both
// halves of the test. The last character is found by spreading the final two UTF-16 units into
// code points and taking the last: a surrogate pair gives one code point, two plain characters
// give two. The row number from longReads lets the test tell one long read from the next. Only a
// drop ends the script; other drag phases are ignored.
const std::string transferScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Paste', size: {x: 300, y: 200}});
  await C.setDropTarget(id, -1, {mimeTypes: ['text/plain'], actions: ['copy']});
  let longReads = 0;
  on('keyDown', async (e) => {
    if (e.key === 48) {
      // B: a long clipboard text, told by its UTF-16 length and last character.
      const text = await C.getClipboardText();
      const last = [...text.slice(-2)].pop().codePointAt(0).toString(16);
      log.info(['long', ++longReads, text.length, last, text.includes('\ufffd')].join(' '));
      return;
    }
    log.info('clipboard ' + await C.getClipboardText());
    // Read back at once, in the same pass and after a round trip: what this
    // client set, whatever offer the compositor still holds.
    const [, first] = await Promise.all([C.setClipboardText('first'), C.getClipboardText()]);
    await C.setClipboardText('from script');
    log.info('own ' + first + ' ' + await C.getClipboardText());
    log.info('input ' + await C.setTextInput(id, {inputId: 7, surroundingText: 'ab', cursor: 2}));
  });
  on('textInputMethod', (e) => log.info('commit ' + e.text + ' ' + e.inputId + ' ' + e.id));
  on('dragEvent', (e) => {
    if (e.phase !== 'drop') return;
    log.info('drop ' + e.mimeType + ' ' + String.fromCharCode(...new Uint8Array(e.data)));
    quit();
  });
  log.info('ready ' + id);
}
)";

// Texts of 2 MiB the compositor offers, and what the script reads of them:
// the first 1,048,575 bytes, without a character that limit cuts.
struct LongClipboardText {
    // A control command, run as it stands, that has the compositor offer one character repeated
    // the given number of times.
    const char* offer;
    const char* read; // UTF-16 length, last code point, whether U+FFFD is in it
};

// The expected lengths follow from the limit of 1,048,575 bytes. At 2 bytes each, 524,287 whole
// characters fit; at 3 bytes, exactly 349,525; at 4 bytes, 262,143, which count double in UTF-16
// and so give 524,286. A cut character must vanish rather than turn into U+FFFD, hence "false" in
// each entry.
const LongClipboardText longClipboardTexts[] = {
    {"clipboard repeat 2097152 x", "1048575 78 false"},
    // 2 bytes each: the last one is cut after its first byte.
    {"clipboard repeat 1048576 \u00e9", "524287 e9 false"},
    // 3 bytes each: 1,048,575 bytes end with a whole one.
    {"clipboard repeat 699051 \u20ac", "349525 20ac false"},
    // 4 bytes each: the last one is cut after its third byte.
    {"clipboard repeat 524288 \U0001F600", "524286 1f600 false"},
};

// The clipboard both ways with the compositor as the peer (long texts
// too), an input method's commit, and a drop of the compositor's own drag.
TEST(CompositorScriptTest, ClipboardTextInputAndDropsReachTheScript) {
    CompositorScriptRun run(transferScript);
    // The number is the window's id, which returns as the last field of the "commit hello 7 1"
    // row.
    ASSERT_TRUE(run.waitForRow("ready 1")) << run.finish().errors;
    ASSERT_TRUE(run.control().waitFor("mapped title=Paste"));
    // The text holds a space, so it is quoted to stay one argument of the command. It is set
    // before the window gains the focus, since a Wayland client is told of the clipboard along
    // with the keyboard focus.
    run.control().run("clipboard set " + TeskTest::CompositorControl::quote("from test"));
    run.control().run("window title=Paste focus");
    run.control().run("key tap a");
    // This row is the last one key a causes, after both of the script's clipboard writes. Waiting
    // for it makes the read below find "from script" and not "first".
    ASSERT_TRUE(run.waitForRow("input true"));
    EXPECT_EQ(run.control().run("clipboard get text/plain").text("text"), "from script");
    // The script's row shows only its own side. The commit needs the text input to be known to the
    // compositor too, or there would be nothing to commit to.
    ASSERT_TRUE(run.control().waitFor("text-input"));
    run.control().run("text commit hello");
    ASSERT_TRUE(run.waitForRow("commit hello"));
    // The list of expected rows grows along with the steps. It must hold exactly five rows at the
    // start of the loop, because the loop derives its numbers from the size.
    std::vector<std::string> rows{"[ info ] ready 1", "[ info ] clipboard from test",
                                  "[ info ] own first from script", "[ info ] input true",
                                  "[ info ] commit hello 7 1"};
    for (const LongClipboardText& text : longClipboardTexts) {
        // With five rows at first, 5 - 4 gives "long 1 "; each pass adds one row, so the fourth
        // text waits for "long 4 ". This keeps step with the script's own longReads counter.
        const std::string row = "long " + std::to_string(rows.size() - 4) + " ";
        run.control().run(text.offer);
        run.control().run("key tap b");
        // The next offer replaces this one, so it may come only after the script has finished
        // reading and logged its row.
        ASSERT_TRUE(run.waitForRow(row)) << text.offer;
        rows.push_back("[ info ] " + row + text.read);
    }
    rows.push_back("[ info ] drop text/plain dropped");
    // The window now covers 100 to 400 across and 100 to 300 down, so the pointer at (1, 1) is
    // outside it and the drag begins away from its target.
    run.control().run("window title=Paste move 100 100");
    run.control().run("pointer move 1 1");
    run.control().run("pointer button left press");
    run.control().run("drag start dropped text/plain");
    // The first move brings the drag over the window, the second moves it within; both points lie
    // well inside.
    run.control().run("pointer move 150 150");
    run.control().run("pointer move 160 160");
    // The release must wait until the script's client has accepted the offer: under Wayland's drag
    // and drop, letting go of a drag nobody accepted cancels it, and the script would never reach
    // its quit.
    ASSERT_TRUE(run.control().waitFor("drag-accepted")) << run.control().run("drag").line();
    run.control().run("pointer button left release");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(logRowsOf(outcome.output), rows) << outcome.output << outcome.errors;
}

// The script has no events to wait for, so it polls every 20 ms and takes the number of displays
// as its cue: two, then one, starts the lock; two again means that another client holds the
// session. A logical_x of 0 is logged as "-", just like a missing one. The failure helper turns a
// rejected call into its message, so that refusals become rows to compare.
const std::string sessionScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
const until = async (holds) => {
  while (!(await holds())) await new Promise((resolve) => setTimeout(resolve, 20));
};
const displays = async () => (await C.listDisplays({})).map(
  (d) => d.display + ' ' + d.width + 'x' + d.height + ' ' + (d.logical_x || '-')).join(', ');
const displayCount = async (count) => (await C.listDisplays(null)).length === count;
const failure = (promise) => promise.then((value) => 'resolved ' + value, (e) => e.message);
export default function () { session(); }
async function session() {
  log.info('state ' + await C.sessionLockState());
  log.info('displays ' + await displays());
  await until(() => displayCount(2));
  log.info('displays ' + await displays());
  await until(() => displayCount(1));
  log.info('displays ' + await displays());
  // The output shows no frame now, so the compositor has not confirmed the lock.
  const lock = await C.createWindow({role: 'lock'});
  log.info('lock ' + await C.sessionLockState());
  await until(async () => (await C.sessionLockState()) === 'locked');
  log.info('locked');
  log.info('unlocked ' + await C.unlockSession() + ' ' + await C.sessionLockState());
  log.info('again: ' + await failure(C.unlockSession()));
  await C.destroyWindow(lock);
  // Another locker holds the session once a second output comes.
  await until(() => displayCount(2));
  log.info('refused: ' + await failure(C.createWindow({role: 'lock'})));
  log.info('lock ' + await C.sessionLockState());
  log.info('unlock: ' + await failure(C.unlockSession()));
  quit();
}
)";

// Outputs added and removed while the script lists them; a lock the
// compositor confirms only once its output shows a frame again, ended by
// the script; a lock refused while another locker holds the session.
TEST(CompositorScriptTest, OutputsAreListedAsTheyChangeAndTheSessionLockGoesThroughItsStates) {
    CompositorScriptRun run(sessionScript);
    // Failing through FAIL with both streams shows why the script ended early; the wait returns
    // false only once its output is over.
    if (!run.waitForRow("displays HEADLESS-1")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    EXPECT_EQ(run.control().run("lock").text("state"), "unlocked");
    // The compositor chooses the new output's name, so it is taken from the reply and built into
    // the expected rows. Position 1280 0 puts it right of the first output, which is 1280 wide,
    // and shows up as the logical_x of 1280.
    const std::string added = run.control().run("output add 800x600 position 1280 0").text("name");
    // The script must have seen both displays before one goes. If the output went between two
    // polls, the count of two would be missed and the script would stay in its first loop.
    ASSERT_TRUE(run.waitForRow("displays HEADLESS-1 1280x720 -, " + added));
    // The freeze comes before the removal because the script asks for the lock as soon as it
    // counts one display. In the other order the lock might be confirmed before "lock locking" is
    // logged.
    run.control().run("output set HEADLESS-1 frozen on");
    run.control().run("output remove " + added);
    ASSERT_TRUE(run.waitForRow("lock locking"));
    // With frames shown again the compositor can confirm the lock, which ends the script's wait
    // for "locked".
    run.control().run("output set HEADLESS-1 frozen off");
    ASSERT_TRUE(run.waitForRow("again: "));
    // An output takes one lock surface: the script's goes first.
    ASSERT_TRUE(run.control().waitFor("gone role=lock"));
    // A second client takes the session lock, standing for another locker program.
    TeskTest::TestSessionLock locker;
    locker.lock();
    // The lock must be confirmed before the next output is added, since that output is the
    // script's cue to try for a lock and be refused.
    ASSERT_TRUE(locker.dispatchUntil([&locker] { return locker.locked(); }));
    run.control().run("output add 800x600");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    // The refused lock leaves the state "finished", not "unlocked", and unlocking then fails with
    // the same message as unlocking twice.
    EXPECT_EQ(logRowsOf(outcome.output),
              (std::vector<std::string>{
                  "[ info ] state unlocked", "[ info ] displays HEADLESS-1 1280x720 -",
                  "[ info ] displays HEADLESS-1 1280x720 -, " + added + " 800x600 1280",
                  "[ info ] displays HEADLESS-1 1280x720 -", "[ info ] lock locking",
                  "[ info ] locked", "[ info ] unlocked true unlocked",
                  "[ info ] again: No confirmed session lock to unlock",
                  "[ info ] refused: Compositor refused the session lock", "[ info ] lock finished",
                  "[ info ] unlock: No confirmed session lock to unlock"}))
        << outcome.output << outcome.errors;
}

// Each display becomes one row of plain fields. The refresh rate is reduced to whether it is above
// 0, so the expected row does not depend on its value.
const std::string displaysScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { start(); }
async function start() {
  for (const d of await C.listDisplays(null)) {
    log.info([d.display, d.width, d.height, Number(d.refresh_rate) > 0, d.scale_factor || '1',
              'logical_x' in d].join(' '));
  }
  quit();
}
)";

// A real desktop compositor lists its outputs as the test compositor does.
TEST(CompositorScriptTest, DisplaysOfHeadlessSwayAreListed) {
    TeskTest::CompositorOptions sway;
    sway.kind = TeskTest::CompositorKind::Sway;
    // Nothing is sent to this script; it lists, logs and quits by itself, so finish is the only
    // wait needed.
    CompositorScriptRun run(displaysScript, sway);
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(logRowsOf(outcome.output),
              (std::vector<std::string>{"[ info ] HEADLESS-1 1280 720 true 1 false"}))
        << outcome.output << outcome.errors;
}

// The same script runs twice, and the window list tells the runs apart: it is empty at first, and
// holds the surviving window after setRunState(7) has brought the restart. Handlers are registered
// in the second run only. The script quits on the text, the last event it listens for from a key
// tap.
const std::string restartScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import { quit, setRunState } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { start(); }
async function start() {
  const windows = await C.listWindows();
  if (windows.length === 0) {
    await C.createWindow({role: 'window', title: 'Restarted', size: {x: 300, y: 200}});
    log.info('first run');
    setRunState(7);
    return;
  }
  on('windowClosed', (e) => log.info('windowClosed ' + e.id));
  on('keyDown', (e) => log.info('keyDown ' + e.key));
  on('textInput', (e) => {
    log.info('textInput ' + e.text);
    quit();
  });
  log.info('second run ' + windows.length);
}
)";

// After a restart the window stays and each event reaches the new scripts
// once; a window the compositor asks to close stays until it is destroyed.
TEST(CompositorScriptTest, AfterARestartEachEventReachesTheNewScriptsOnce) {
    CompositorScriptRun run(restartScript);
    // The 1 is the number of windows the second run found, so this row already shows that the
    // window outlived the first run.
    if (!run.waitForRow("second run 1")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    ASSERT_TRUE(run.control().waitFor("mapped title=Restarted"));
    // Closing is only a request that reaches the script as windowClosed. The script does not
    // destroy the window, so the focus and key commands that follow still find it.
    run.control().run("window title=Restarted close");
    run.control().run("window title=Restarted focus");
    run.control().run("key tap a");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    // An event delivered twice would show as a repeated row, which the comparison of the whole
    // list catches.
    EXPECT_EQ(logRowsOf(outcome.output),
              (std::vector<std::string>{"[ info ] first run", "[ info ] second run 1",
                                        "[ info ] windowClosed 1", "[ info ] keyDown 30",
                                        "[ info ] textInput a"}))
        << outcome.output << outcome.errors;
}

// The drag starts from a key handler, so the test decides by a key tap when it begins, while the
// pointer button is already down.
const std::string dragSourceScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Source', size: {x: 300, y: 200}});
  on('keyDown', async () => {
    const data = {'text/plain': new Uint8Array([104, 105])};
    log.info('drag ' + await C.startDrag(id, {data, actions: ['copy', 'move']}));
  });
  on('dragEvent', (e) => {
    log.info('source ' + e.phase + ' ' + e.windowId + ' ' + e.elementId);
    if (e.phase === 'cancelled') quit();
  });
  log.info('ready');
}
)";

// A drag a script starts from the press on its window, ended with no taker.
TEST(CompositorScriptTest, ADragFromTheScriptsWindowEndsCancelledWithoutATaker) {
    CompositorScriptRun run(dragSourceScript);
    ASSERT_TRUE(run.waitForRow("ready"));
    ASSERT_TRUE(run.control().waitFor("mapped title=Source"));
    run.control().run("window title=Source move 100 100");
    run.control().run("window title=Source focus");
    run.control().run("pointer move 150 150");
    // The button stays pressed through the key tap, because Wayland lets a client start a drag
    // only from a press that is still held on its surface.
    run.control().run("pointer button left press");
    run.control().run("key tap a");
    ASSERT_TRUE(run.waitForRow("drag true"));
    // The window ends at (400, 300), so this point of the output has no window to take the drop,
    // and the release cancels the drag.
    run.control().run("pointer move 1000 600");
    run.control().run("pointer button left release");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    // The -1 is the element id of a drag started for the window itself and not for an element in
    // it.
    EXPECT_EQ(logRowsOf(outcome.output),
              (std::vector<std::string>{"[ info ] ready", "[ info ] drag true",
                                        "[ info ] source cancelled 1 -1"}))
        << outcome.output << outcome.errors;
}

// Only the first event of each name is logged, and the fourth distinct name ends the script. The
// rows are thus the same however many repeats arrive before the process is gone.
const std::string repeatScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { start(); }
async function start() {
  await C.createWindow({role: 'window', title: 'Held', size: {x: 300, y: 200}});
  const once = new Set();
  const first = (name, text) => {
    if (!once.has(name)) log.info(name + ' ' + text);
    once.add(name);
    if (once.size === 4) quit();
  };
  on('keyDown', (e) => first('keyDown', e.key));
  on('textInput', (e) => first('textInput', e.text));
  on('keyRepeat', (e) => first('keyRepeat', e.key));
  on('textRepeat', (e) => first('textRepeat', e.text));
  log.info('ready');
}
)";

// A held key repeats: "keyRepeat" and "textRepeat" after the press and its text.
TEST(CompositorScriptTest, AHeldKeyRepeatsWithItsText) {
    CompositorScriptRun run(repeatScript);
    ASSERT_TRUE(run.waitForRow("ready"));
    ASSERT_TRUE(run.control().waitFor("mapped title=Held"));
    // The repeat settings are made before the press, so that the held key repeats by them from the
    // start.
    run.control().run("key repeat 50 100");
    run.control().run("window title=Held focus");
    // The key is never released: the script ends the process while it is held, and a release could
    // stop the repeats before all four names were seen.
    run.control().run("key press a");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(
        logRowsOf(outcome.output),
        (std::vector<std::string>{"[ info ] ready", "[ info ] keyDown 30", "[ info ] textInput a",
                                  "[ info ] keyRepeat 30", "[ info ] textRepeat a"}))
        << outcome.output << outcome.errors;
}

} // namespace
