// Scripts restyling, laying out, animating and measuring elements through
// "Vorel/UserInterface" in the executable on the test compositor, checked in
// the log and the pixels of the output. The elements are made by a test
// module through the C functions.
#include "CompositorScriptRun.h"
#include "LogRows.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each phase waits for a click on the window before the next begins, so the
// test reads the pixels of one phase at a time.
const std::string elementsScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import { setHandlers } from 'Vorel/Input';
const pause = () => new Promise((resolve) => setTimeout(resolve, 20));
const until = async (read, holds) => {
  for (;;) {
    const value = await read();
    if (holds(value)) return value;
    await pause();
  }
};
const corners = (f) => [f.min.x, f.min.y, f.max.x, f.max.y].join(',');
let maker, id, clicks = 0;
const clicked = (count) => until(() => clicks, (seen) => seen >= count);
async function make(box, kind, parent) {
  maker.makeElement(id, ...box, parent, kind);
  return until(() => maker.madeElement(), (made) => made !== 0);
}
// The frames once the layout has placed the last element at `x`, `y`.
async function framesWhen(elements, x, y) {
  await until(() => UI.getElementFrame(id, elements[2]),
              (f) => f.min.x === x && f.min.y === y);
  return Promise.all(elements.map((e) => UI.getElementFrame(id, e)));
}
export default function () { run(); }
async function run() {
  maker = await import('Module/elementmaker');
  id = await C.createWindow({role: 'window', title: 'Elements', size: {x: 300, y: 200}});
  await C.setClearColour(id, 0, 0, 0, 1);
  await setHandlers(id, {onActivate: () => { ++clicks; }});
  const holder = await make([0, 0, 300, 200], 0, 0);
  const boxes = [];
  for (const colour of ['#ff0000', '#00ff00', '#0000ff']) {
    const box = await make([0, 0, 40, 40], 1, holder);
    await UI.setLayoutSize(id, box, {x: 40, y: '40'});
    log.info('colour ' + await UI.setBoxColour(id, box, colour));
    boxes.push(box);
  }
  log.info('layout ' + await UI.setLayout(id, holder, {type: 'row', gap: 10, padding: {t: 20, l: 20}}));
  log.info('row ' + (await framesWhen(boxes, 120, 20)).map(corners).join(' '));
  await clicked(1);
  await UI.setLayout(id, holder, {type: 'column', gap: 5});
  log.info('column ' + (await framesWhen(boxes, 20, 110)).map(corners).join(' '));
  await clicked(2);
  await UI.setLayout(id, holder, {type: 'grid', gridColumns: 2, columnGap: 30, rowGap: 30});
  const grid = await until(() => Promise.all(boxes.map((e) => UI.getElementFrame(id, e))),
                           (frames) => frames[1].min.y === frames[0].min.y);
  log.info('grid ' + grid.map(corners).join(' '));
  log.info('grid shown');
  await clicked(3);

  await UI.setLayout(id, holder, {type: 'row', gap: 10});
  await framesWhen(boxes, 120, 20);
  const slide = await UI.addAnimation(id, boxes[0], [
    {time: 0, position: {x: 0, y: 0}}, {time: 1, position: {x: 0, y: 100}}]);
  log.info('scrub ' + slide + ' ' + await UI.setAnimationTime(id, boxes[0], slide, 1) + ' ' +
           await UI.setAnimationTime(id, boxes[0], slide, NaN));
  await clicked(4);
  log.info('unscrub ' + await UI.clearAnimationTime(id, boxes[0]) + ' ' +
           await UI.setBoxColour(id, boxes[1], [1, 1, 0]));
  await clicked(5);

  let passes = 0;
  const plain = await UI.addAnimation(id, boxes[1], [{time: 0}, {time: 0.2, opacity: 1}]);
  const looping = await UI.addAnimation(id, boxes[2], [{time: 0}, {time: 0.1, looping: true}]);
  await UI.onAnimationEnd(id, boxes[1], plain, () => log.info('plain ended'));
  await UI.onAnimationEnd(id, boxes[2], looping, () => { ++passes; });
  log.info('none ' + await UI.addAnimation(id, boxes[1], [{opacity: 1}, {time: NaN}]) + ' ' +
           await UI.updateAnimation(id, boxes[1], plain, [{time: Infinity}]));
  await UI.startAnimation(id, boxes[1], plain);
  await UI.startAnimation(id, boxes[2], looping);
  await until(() => passes, (count) => count >= 3);
  await UI.stopAnimation(id, boxes[2]);
  log.info('looped');

  const text = await make([180, 20, 300, 120], 2, holder);
  await UI.setLayout(id, holder, {type: 'none'});
  log.info('font ' + await UI.setTextFont(id, text, 'DejaVu Sans') + ' ' +
           await UI.setTextSize(id, text, 32) + ' ' + await UI.setTextString(id, text, 'HH') +
           ' ' + await UI.setTextFont(id, text, ''));
  try { UI.setTextSize(id, text, 0); } catch (e) { log.info(e.name + ': ' + e.message); }
  const measured = await UI.measureText(id, text);
  const caret = await UI.getTextCaretPosition(id, text, 1);
  log.info('measured ' + measured.lineCount + ' ' + (measured.size.x > 20) + ' ' +
           await UI.hitTestText(id, text, {x: caret.x + 1, y: caret.y}) + ' ' +
           (await UI.getTextCaretPosition(id, text, -1)).x);
  log.info('area ' + await UI.addColourArea(id, text, 0, 1, '#ff0000') + ' ' +
           JSON.stringify(await UI.listColourAreas(id, text)) + ' ' +
           await UI.deleteColourArea(id, text, 1) + ' ' + await UI.deleteColourArea(id, text, 1));
  await UI.getRenderable(4242, 1).catch((e) => log.info('handle ' + e.message));
  const handle = await UI.getRenderable(id, text);
  const again = await UI.getRenderable(id, text);
  await UI.destroyElement(id, text);
  // The handle keeps the renderable of the destroyed element for native code.
  log.info('handles ' + (handle !== again) + ' ' + maker.resolves(handle) + ' ' +
           maker.resolves(again + 1000));
  await UI.setBoxColour(id, boxes[0], '#fff').then(() => UI.setBoxColour(id, holder, '#fff'))
    .catch((e) => log.info('restyle ' + e.message));
  await C.destroyWindow(id);
  await UI.setBoxColour(id, boxes[0], '#fff').catch((e) => log.info('gone ' + e.message));
  quit();
}
)";

struct Frame {
    int minX, minY, maxX, maxY;
};

// The frames of a logged row "[ info ] name x0,y0,x1,y1 ...".
std::vector<Frame> framesOf(const std::string& row) {
    // The prefix "[ info ] " is 9 characters long, so the search from 9 finds the blank after the
    // name: in "[ info ] row 20,20,60,60" it stands at 12 and the frames begin at 13. On an empty
    // row find gives npos, npos + 1 wraps to 0, and the result is no frames.
    std::istringstream text(row.substr(row.find(' ', 9) + 1));
    std::vector<Frame> frames;
    Frame frame{};
    char comma = 0;
    // A frame counts only when all four numbers were read, so the end of the row or a broken last
    // frame ends the loop without adding anything.
    while (text >> frame.minX >> comma >> frame.minY >> comma >> frame.maxX >> comma >>
           frame.maxY) {
        frames.push_back(frame);
    }
    return frames;
}

// The first info row starting with `start`, or an empty text.
std::string infoRow(const std::vector<std::string>& rows, const std::string& start) {
    const auto found = std::ranges::find_if(
        rows, [&](const std::string& row) { return row.starts_with("[ info ] " + start); });
    return found == rows.end() ? std::string() : *found;
}

// Where the tests move their windows with "move 100 100". Adding these to a point in the window
// gives the point on the output, so they must change together with those commands.
constexpr int windowX = 100;
constexpr int windowY = 100;
// In the order in which the script makes its boxes, since expectBoxesAt pairs them with the frames
// by index.
constexpr uint32_t boxColours[] = {0xff0000, 0x00ff00, 0x0000ff};

class UiModuleScriptTest : public ::testing::Test {
protected:
    // The box colours show at the centres of the frames.
    void expectBoxesAt(const std::vector<Frame>& frames) {
        // Keeps the index within boxColours. It returns from this helper alone; the test that
        // called it goes on.
        ASSERT_EQ(frames.size(), 3u);
        for (size_t box = 0; box < frames.size(); ++box) {
            const Frame& frame = frames[box];
            // The frame 20,20,60,60 has its centre at (40, 40), which is (140, 140) on the output.
            // The pixel is waited for because the row may be logged before a frame with the new
            // layout is shown.
            EXPECT_TRUE(run.waitForPixel(windowX + (frame.minX + frame.maxX) / 2,
                                         windowY + (frame.minY + frame.maxY) / 2, boxColours[box]))
                << "box " << box;
        }
    }
    // The script's next phase begins.
    void click() { run.control().run("pointer click left"); }
    // Ends the run to gather everything it wrote, so it belongs only in the message of a failed
    // ASSERT, where it is evaluated just on failure and the test stops there.
    std::string failure() {
        const TeskProcess::Outcome outcome = run.finish();
        return outcome.output + outcome.errors;
    }

    // Made with the fixture, so the script is already running when the test's body begins. The
    // last argument is the directory of the module that the script imports as Module/elementmaker.
    CompositorScriptRun run{elementsScript, {}, {}, TESK_ELEMENT_MAKER_DIR};
};

// Rows, columns and grids place the boxes where getElementFrame says; colour
// changes and scrubbing show in the next frames; ends, text measures, colour
// areas and handles answer as the script expects.
TEST_F(UiModuleScriptTest, ElementsAreLaidOutRestyledAnimatedAndMeasured) {
    // The window is moved only once it is mapped. The script counts clicks and waits for a total,
    // not for the next click, so one that arrives before its clicked(n) is reached is not lost.
    ASSERT_TRUE(run.control().waitFor("mapped title=Elements"));
    run.control().run("window title=Elements move 100 100");
    // This is (290, 190) in the 300x200 window: inside it, so that clicks reach the script, but
    // away from all the boxes, so that the pointer does not lie over a pixel that is checked.
    run.control().run("pointer move 390 290");
    // With padding 20, boxes of 40 and a gap of 10 the row starts its boxes at 20, 70 and 120. The
    // column has a gap of 5 and starts them at 20, 65 and 110; it keeps the padding although its
    // setLayout call names none.
    const char* const rowFrames = "row 20,20,60,60 70,20,110,60 120,20,160,60";
    const char* const columnFrames = "column 20,20,60,60 20,65,60,105 20,110,60,150";
    // The click comes last in each round because it lets the script lay the boxes out anew, after
    // which the logged frames no longer tell where they are drawn.
    for (const std::string logged : {rowFrames, columnFrames}) {
        ASSERT_TRUE(run.waitForRow(logged)) << failure();
        expectBoxesAt(framesOf("[ info ] " + logged));
        click();
    }
    ASSERT_TRUE(run.waitForRow("grid shown")) << failure();
    // Both "grid 20,..." and "grid shown" match this start; the frames were logged first, so they
    // are the row found. Having waited for "grid shown", the test knows that row is complete. No
    // coordinates are fixed for the grid: the script checks that the first two boxes share a row,
    // and the pixels are checked against the frames it reported.
    const std::string gridRow = infoRow(logRowsOf(run.outputSoFar()), "grid ");
    expectBoxesAt(framesOf(gridRow));
    click();

    // The slide got id 0, its time could be set to 1, and NaN was refused as a time. Holding the
    // time at 1 shows the last keyframe without the animation being started.
    ASSERT_TRUE(run.waitForRow("scrub 0 true false")) << failure();
    // The first box is drawn 100 pixels lower at the end of its slide.
    EXPECT_TRUE(run.waitForPixel(windowX + 40, windowY + 140, 0xff0000));
    // The box's place in the layout must now show the black clear colour, which proves that the
    // box moved and was not drawn twice.
    EXPECT_TRUE(run.waitForPixel(windowX + 40, windowY + 40, 0x000000));
    click();
    ASSERT_TRUE(run.waitForRow("unscrub true true")) << failure();
    // With the set time cleared the first box is back at its place in the row. The second, whose
    // frame is 70 to 110, has its centre at 90 and shows the new yellow.
    EXPECT_TRUE(run.waitForPixel(windowX + 40, windowY + 40, 0xff0000));
    EXPECT_TRUE(run.waitForPixel(windowX + 90, windowY + 40, 0xffff00));
    // The fifth and last click. The phases after it are checked by the log alone, and the script
    // quits at their end, so finish needs no signal.
    click();

    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    std::vector<std::string> rows;
    // Rows of other levels are left out, but every info row stays, so an extra, missing or
    // misplaced one fails the comparison below. "plain ended" comes before "looped" because the
    // plain animation lasts 0.2 s, while three passes of the 0.1 s loop take about 0.3 s.
    std::ranges::copy_if(logRowsOf(outcome.output), std::back_inserter(rows),
                         [](const std::string& row) { return row.starts_with("[ info ]"); });
    // This row ends in a caret position that depends on the font, so it goes into the expected
    // list as it was logged and its fixed start is checked afterwards. If it were missing, the
    // empty text in its place would match no row.
    const std::string measured = infoRow(rows, "measured ");
    // Keyframes with a missing or non-finite time give -1 from addAnimation and false from
    // updateAnimation. The RangeError is thrown at once, not through a promise, so the script
    // catches it without await. Deleting the same colour area twice answers true, then false. Of
    // the handles, two requests give different ones, the first still resolves after its element is
    // destroyed, and a number 1000 beyond the second does not. "restyle" comes from the holder,
    // since colouring the box before it succeeds.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "[ info ] colour true",
                        "[ info ] colour true",
                        "[ info ] colour true",
                        "[ info ] layout true",
                        std::string("[ info ] ") + rowFrames,
                        std::string("[ info ] ") + columnFrames,
                        gridRow,
                        "[ info ] grid shown",
                        "[ info ] scrub 0 true false",
                        "[ info ] unscrub true true",
                        "[ info ] none -1 false",
                        "[ info ] plain ended",
                        "[ info ] looped",
                        "[ info ] font true true true false",
                        "[ info ] RangeError: Text size must be from 1 to 1024 pixels",
                        measured,
                        "[ info ] area 1 "
                        R"([{"id":1,"start":0,"end":1,"colour":[1,0,0,1]}] true false)",
                        "[ info ] handle Async operation failed",
                        "[ info ] handles true true false",
                        "[ info ] restyle Element is not a box renderable",
                        "[ info ] gone Invalid window"}))
        << outcome.output << outcome.errors;
    // One line; the hit test after the first caret finds index 1; the caret
    // of index -1 stands after the last character.
    EXPECT_TRUE(measured.starts_with("[ info ] measured 1 true 1 ")) << measured;
}

// Four 60-pixel boxes stand in a row at x 0, 70, 140 and 210, one for each blend mode, with a
// textured box and one that must keep its shader below them. The window's handler calls whatever
// `clicked` holds at the time: first the resolver that lets the clearing begin, later quit. The
// resolver is set in the same turn of the script that logs "ready", and quit before "cleared" is
// logged, so a click sent after either row finds its function in place.
const std::string appearanceScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import { setHandlers } from 'Vorel/Input';
const pause = () => new Promise((resolve) => setTimeout(resolve, 20));
let maker, id;
async function make(box) {
  maker.makeElement(id, ...box, 0, 1);
  for (;;) {
    const made = maker.madeElement();
    if (made !== 0) return made;
    await pause();
  }
}
const answer = (promise) => promise.then((v) => String(v), (e) => e.message);
// The script's own directory is mounted at /rom.
const pair = (frag, more) => ({vert: '/rom/plain.vert.spv', frag: '/rom/' + frag + '.frag.spv', ...more});
export default function () { run(); }
async function run() {
  maker = await import('Module/elementmaker');
  id = await C.createWindow({role: 'window', title: 'Appearance', size: {x: 300, y: 200}});
  await C.setClearColour(id, 0, 0, 1, 1);
  const boxes = [];
  for (const x of [0, 70, 140, 210]) boxes.push(await make([x, 20, x + 60, 80]));
  const textured = await make([0, 100, 60, 160]);
  const kept = await make([70, 100, 130, 160]);
  log.info('shaders ' + (await Promise.all([
    answer(UI.setShader(id, boxes[0], pair('green_clear'))),
    answer(UI.setShader(id, boxes[1], pair('green_solid', {blend: 'opaque'}))),
    answer(UI.setShader(id, boxes[2], pair('green_clear', {blend: 0, blendMode: 'straight'}))),
    answer(UI.setShader(id, boxes[3], pair('green_solid', {blendMode: 'additive'}))),
    answer(UI.setShader(id, kept, pair('green_solid', {blend: 'opaque'}))),
    answer(UI.setElementShaderParams(id, boxes[0], {v0: [1, 2, 3, 4]})),
    answer(UI.setShaderParams(id, {v1: [0, 0, 0, 1]})),
  ])).join(' '));
  log.info('texture ' + await UI.setTexture(id, textured, '/rom/red.png'));
  log.info('refused ' + (await Promise.all([
    answer(UI.setTexture(id, textured, '/rom/missing.png')),
    answer(UI.setTexture(id, textured, '/rom/corrupt.png')),
    answer(UI.setShader(id, kept, pair('missing'))),
    answer(UI.setShader(id, kept, {vert: '/plain.vert.spv', frag: '/rom/corrupt.png'})),
    answer(UI.setShaderParams(4242, {})),
    answer(UI.setElementShaderParams(4242, 1, {})),
    answer(UI.clearShader(id, 999)),
  ])).join(' | '));
  let clicked;
  await setHandlers(id, {onActivate: () => clicked()});
  log.info('ready');
  await new Promise((resolve) => { clicked = resolve; });
  await UI.clearShader(id, boxes[1]);
  await UI.clearTexture(id, textured);
  clicked = quit;
  log.info('cleared');
}
)";

// These files lie beside the script, which finds them under /rom by the names given here. The
// image is built with an explicit length of 70 because its bytes include zeros, at which a plain C
// string would end. No missing.png and no shader named "missing" are listed: the script asks for
// them to be refused.
AssetDirectory::Files appearanceAssets() {
    const std::string shaders = TESK_TEST_SHADER_DIR;
    // One red pixel.
    const std::string redPng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52"
                             "\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4"
                             "\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0"
                             "\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45"
                             "\x4e\x44\xae\x42\x60\x82",
                             70);
    // Reads a compiled shader from the build's shader directory, to be listed under its own file
    // name.
    const auto shader = [&](const char* name) {
        return AssetDirectory::fileText(shaders + "/" + name);
    };
    return {{"plain.vert.spv", shader("plain.vert.spv")},
            {"green_clear.frag.spv", shader("green_clear.frag.spv")},
            {"green_solid.frag.spv", shader("green_solid.frag.spv")},
            {"red.png", redPng},
            {"corrupt.png", "not an image, nor a shader"}};
}

// Over the blue window each blend mode mixes the green of its pair with the
// blue below its own way; refused textures and shaders leave the element as
// it was.
TEST(UiModuleAppearanceTest, ShaderPairsBlendByTheirModesAndRefusedAssetsChangeNothing) {
    CompositorScriptRun run(appearanceScript, {}, {}, TESK_ELEMENT_MAKER_DIR, {},
                            appearanceAssets());
    ASSERT_TRUE(run.control().waitFor("mapped title=Appearance"));
    run.control().run("window title=Appearance move 100 100");
    if (!run.waitForRow("[ info ] ready")) {
        // Ending the run first makes its complete output available for the failure message.
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    // Each x is the middle of a box, as in 70 + 30 = 100, and y 50 is the middle of rows 20 to 80.
    // For the first, premultiplied blending adds the source to the part of the blue that is not
    // covered: (0, 1, 0) + (1 - 0) * (0, 0, 1) = (0, 1, 1), which is 0x00ffff.
    const std::pair<int, uint32_t> shown[] = {
        {30, 0x00ffff},  // premultiplied: green adds to the blue, which it does not cover
        {100, 0x00ff00}, // opaque: the solid green alone
        {170, 0x0000ff}, // straight alpha: green weighed by no coverage
        {240, 0x00ffff}, // additive: green added to the blue
    };
    for (const auto& [x, colour] : shown) {
        EXPECT_TRUE(run.waitForPixel(windowX + x, windowY + 50, colour)) << x;
    }
    // The two refused setTexture calls on this element came after the accepted one, so red also
    // shows that they did not replace it.
    EXPECT_TRUE(run.waitForPixel(windowX + 30, windowY + 130, 0xff0000)) << "textured";
    // The green is from the opaque pair set first; the two refused pairs that followed would show
    // here if either had taken effect.
    EXPECT_TRUE(run.waitForPixel(windowX + 100, windowY + 130, 0x00ff00)) << "kept its shader";
    // At (290, 190) in the window the pointer is clear of the boxes, the lowest of which end at
    // row 160.
    run.control().run("pointer move 390 290");
    run.control().run("pointer click left");
    ASSERT_TRUE(run.waitForRow("[ info ] cleared"));
    // White is the box's own look once neither shader nor texture is on it, so this tells a
    // cleared shader from one that merely failed to draw, which would leave the blue window.
    EXPECT_TRUE(run.waitForPixel(windowX + 100, windowY + 50, 0xffffff)) << "shader cleared";
    EXPECT_TRUE(run.waitForPixel(windowX + 30, windowY + 130, 0xffffff)) << "texture cleared";
    // By now the handler is quit, so this second click ends the script and finish can return.
    run.control().run("pointer click left");
    const TeskProcess::Outcome outcome = run.finish();
    std::vector<std::string> rows;
    std::ranges::copy_if(logRowsOf(outcome.output), std::back_inserter(rows),
                         [](const std::string& row) { return row.starts_with("[ info ]"); });
    // A missing image and a corrupt one are refused with the same text, so it is expected twice.
    const std::string textureText = "UI.setTexture failed: text renderables manage font atlas "
                                    "textures internally, or the texture path is invalid";
    // The answers stand in the order of the calls, since Promise.all keeps it whatever finishes
    // first. An unknown window is answered in two ways: setShaderParams resolves to false, while
    // setElementShaderParams rejects with "Invalid window". Clearing the shader of an unknown
    // element resolves to false.
    EXPECT_EQ(rows,
              (std::vector<std::string>{
                  "[ info ] shaders true true true true true true true", "[ info ] texture true",
                  "[ info ] refused " + textureText + " | " + textureText +
                      " | Invalid shader definition | Invalid shader definition | false | "
                      "Invalid window | false",
                  "[ info ] ready", "[ info ] cleared"}))
        << outcome.output << outcome.errors;
}

// Two narrow glyphs, large; each press reports the caret nearest to its
// local point.
const std::string caretScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Carets', size: {x: 300, y: 200}});
  await C.setClearColour(id, 0, 0, 0, 1);
  let presses = 0;
  const root = await UI.createElement(id, {child: [{id: 'text',
    item: {aabb: {min: {x: 20, y: 20}, max: {x: 280, y: 180}}},
    renderable: {type: 'text', string: 'll', size: 96, font: 'DejaVu Sans', colour: '#ffffff'},
    onPress: async (e) => {
      if (e.phase !== 'end') return;
      const text = await UI.getElementById(id, 'text');
      log.info('hit ' + ++presses + ' ' + await UI.hitTestText(id, text, e.local));
      if (presses === 4) quit();
    }}]});
  log.info('ready ' + await UI.attachRoot(id, root));
}
)";

// The columns of the runs of lit pixels in a row, first and last of each.
std::vector<std::pair<int, int>> litRuns(const std::vector<uint32_t>& row) {
    // Columns 5, 6, 7 and 12 lit give the runs (5, 7) and (12, 12); a row with nothing lit gives
    // none.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        // Only the red channel is read, which is enough for white text on black. Smoothed edge
        // pixels below half brightness do not count as drawn.
        if (((row[static_cast<size_t>(x)] >> 16) & 0xffu) < 0x80u) {
            continue;
        }
        // A lit column that does not follow directly on the last run starts a new one, which the
        // line below then ends at the same column.
        if (runs.empty() || runs.back().second != x - 1) {
            runs.emplace_back(x, x);
        }
        runs.back().second = x;
    }
    return runs;
}

// A press on the first drawn column of a glyph finds the caret before it,
// one on its last drawn column the caret after it: the carets lie where the
// glyphs are drawn, in the coordinates of the press's local point.
TEST(UiModuleCaretTest, PressesAtTheDrawnEdgesOfGlyphsFindTheCaretsBesideThem) {
    CompositorScriptRun run(caretScript);
    if (!run.waitForRow("ready true")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    // The script logs "ready" when the root is attached, which says nothing about the window being
    // mapped, so both are waited for before the window is moved.
    ASSERT_TRUE(run.control().waitFor("mapped title=Carets"));
    run.control().run("window title=Carets move 100 100");
    // Across the stems, halfway down the glyphs.
    const PixelRegion row{windowX, windowY + 60, 300, 1};
    std::vector<std::pair<int, int>> runs;
    // The text may not have been drawn yet, so the row is read again until it shows exactly two
    // runs, one for the stem of each l. Since the row begins at the window's left edge, the runs
    // are columns within the window.
    ASSERT_TRUE(eventually([&] {
        runs = litRuns(regionPixels(run.control(), row));
        return runs.size() == 2;
    })) << runs.size() << " runs";
    std::vector<std::string> expected;
    // Clicks in the middle of a pixel, hence the .5, and notes the row expected for it. The number
    // in the row is the count of presses so far: the first press at caret 0 expects "[ info ] hit
    // 1 0".
    const auto press = [&](int column, size_t caret) {
        run.control().run("pointer move " + std::to_string(windowX + column) + ".5 " +
                          std::to_string(row.y) + ".5");
        run.control().run("pointer click left");
        expected.push_back("[ info ] hit " + std::to_string(expected.size() + 1) + " " +
                           std::to_string(caret));
        // substr(9) cuts off "[ info ] ". Waiting for each answer before the next press keeps the
        // order certain, because the script's handler is asynchronous.
        ASSERT_TRUE(run.waitForRow(expected.back().substr(9)));
    };
    // The two glyphs give the carets 0, 1, 1 and 2: the last column of the first and the first
    // column of the second both belong to the caret between them. These four presses are also the
    // number after which the script quits.
    for (size_t glyph = 0; glyph < runs.size(); ++glyph) {
        press(runs[glyph].first, glyph);
        press(runs[glyph].second, glyph + 1);
    }
    const TeskProcess::Outcome outcome = run.finish();
    std::vector<std::string> rows;
    // Only the hit rows are compared; "ready" was waited for above.
    std::ranges::copy_if(logRowsOf(outcome.output), std::back_inserter(rows),
                         [](const std::string& line) { return line.starts_with("[ info ] hit"); });
    EXPECT_EQ(rows, expected) << outcome.output << outcome.errors;
}

// Three texts: a family that is not installed, an alias of an installed one
// and no font at all. Each draws with the font Fontconfig matches, and
// setTextFont takes either name.
const std::string fontScript = R"(
import * as log from 'Vorel/Log';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
// Started, not awaited: making a window may outlast the start-up's bound.
export default function () { show(); }
async function show() {
  const id = await C.createWindow({role: 'window', title: 'Fonts', size: {x: 300, y: 240}});
  await C.setClearColour(id, 0, 0, 0, 1);
  const fonts = ['NoSuchFontAtAll', 'Bitstream Vera Sans', undefined];
  const root = await UI.createElement(id, {child: fonts.map((font, row) => ({id: 'text' + row,
    item: {aabb: {min: {x: 10, y: 10 + 75 * row}, max: {x: 290, y: 80 + 75 * row}}},
    renderable: {type: 'text', string: 'HH', size: 48, font, colour: '#ffffff'}}))});
  const texts = await Promise.all([0, 1, 2].map((row) => UI.getElementById(id, 'text' + row)));
  // The empty name finds no font and leaves the text with the one it has.
  log.info('fonts ' + await UI.setTextFont(id, texts[0], 'NoSuchFontAtAll') + ' ' +
           await UI.setTextFont(id, texts[1], 'Bitstream Vera Sans') + ' ' +
           await UI.setTextFont(id, texts[2], ''));
  log.info('ready ' + await UI.attachRoot(id, root));
}
)";

TEST(UiModuleFontTest, TextsOfMissingAliasedOrNoFamilyDrawWithFontconfigsMatch) {
    // The script logs "ready" but never quits, so the test has to interrupt it at the end.
    CompositorScriptRun run(fontScript);
    if (!run.waitForRow("ready true")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    ASSERT_TRUE(run.control().waitFor("mapped title=Fonts"));
    run.control().run("window title=Fonts move 100 100");
    for (int row = 0; row < 3; ++row) {
        // The texts are 75 rows apart and 70 high, giving rows 10 to 79, 85 to 154 and 160 to 229
        // of the window. The regions do not meet, so one text cannot stand in for another.
        const PixelRegion text{windowX + 10, windowY + 10 + 75 * row, 280, 70};
        // On the black window, more than 50 nearly white pixels mean that glyphs were drawn. Which
        // font they came from is not checked here.
        EXPECT_TRUE(eventually([&] { return pixelsNear(run.control(), text, 0xffffff, 64) > 50; }))
            << "text " << row << " shows nothing";
    }
    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    const std::vector<std::string> rows = logRowsOf(outcome.output);
    // The row is looked for among all rows and not compared with a full list, so other rows in the
    // log do not matter.
    EXPECT_NE(std::ranges::find(rows, "[ info ] fonts true true false"), rows.end())
        << outcome.output;
    // Only the empty name found no font.
    for (const char* name : {"NoSuchFontAtAll", "Bitstream Vera Sans"}) {
        // The accepted names alone do not show that a font was found without complaint, so the
        // error output must not report a failed resolution for either of them.
        EXPECT_EQ(outcome.errors.find("font resolution failed for '" + std::string(name)),
                  std::string::npos)
            << outcome.errors;
    }
}

} // namespace
