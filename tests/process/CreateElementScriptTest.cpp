// Trees made by createElement in the executable on the test compositor: what
// each kind of description draws, where, and only once the root is
// attached; and handlers, scrolling and input options given in descriptions
// hearing input made on the compositor, with the tree functions at work on
// such trees.
#include "CompositorScriptRun.h"
#include "LogRows.h"
#include "tests/support/images/PngBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A 2 by 2 magenta image, as a PNG file.
const std::vector<std::uint8_t> magentaPng = TeskTest::pngBytes(
    {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255}, 2, 2);
// Asset contents are strings; building this one from iterators keeps the zero bytes a PNG holds.
const std::string magentaImage(magentaPng.begin(), magentaPng.end());

// Each child sits in its own box of the window; the window's first press
// attaches the root, the second ends the script. The sprite's frames that
// are no objects are default frames, so the one it shows is the second.
const std::string drawingScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import { setHandlers } from 'Vorel/Input';
const at = (x, y, w, h) => ({aabb: {min: {x, y}, max: {x: x + w, y: y + h}}});
const square = {min: {x: 0, y: 0}, max: {x: 40, y: 40}};
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Drawn', size: {x: 300, y: 200}});
  await C.setClearColour(id, 0, 0, 0, 1);
  const root = await UI.createElement(id, {id: 'root', child: [
    {item: at(10, 10, 40, 40), renderable: {type: 'box', aabb: square, colour: '#ff0000'}},
    {item: at(60, 10, 40, 40), renderable: {type: 'circle', aabb: square, colour: '#00ff00'}},
    {item: at(110, 10, 40, 40),
     renderable: {type: 'panel', texture: 'swatch.png', frame: {size: {x: 40, y: 40}}}},
    {item: at(160, 10, 40, 40),
     renderable: {type: 'sprite', texture: 'swatch.png',
                  frames: [null, {size: {x: 40, y: 40}}, , undefined], frame: 1}},
    {item: at(210, 10, 40, 40), renderable: {type: 'mesh', geometry: {
      vertex: [0, 0, 0, 0, 0, 1, 1, 0, 0, 40, 0, 0, 0, 0, 1, 1, 0, 0, 0, 40, 0, 0, 0, 1, 1, 0, 0],
      indices: [0, 1, 2]}}},
    {item: at(10, 60, 280, 60), renderable: {type: 'text', string: '\u2588\u2588', size: 48,
      font: 'DejaVu Sans', colour: '#ffffff'}},
    {item: at(10, 130, 280, 40), renderable: {type: 'polyline', width: 10, colour: '#ffff00',
      points: [{x: 0, y: 20}, {x: 280, y: 20}]}},
    {item: at(260, 175, 30, 20), renderable: {type: 'particles', texture: 'swatch.png',
      running: true, emission: {rate: 4000}, main: {lifetime: 1000},
      shape: {type: 'box', offset: {x: 15, y: 10}, size: {x: 30, y: 20}},
      appearance: {size: 4, colour: '#ffffff'}}},
  ]});
  log.info('created ' + ((await UI.getElementById(id, 'root')) === root));
  const unreadable = {main: {get seed() { throw new Error('no seed'); }}};
  log.info('particles ' + await UI.createElement(id, {renderable: {type: 'particles',
    config: unreadable}}).then(() => 'made', (e) => e.message));
  log.info('null ' + await UI.createElement(id, null).then(() => 'made', (e) => e.message));
  let presses = 0;
  await setHandlers(id, {onPress: async (e) => {
    if (e.phase !== 'end') return;
    if (++presses === 1) log.info('attached ' + await UI.attachRoot(id, root));
    else quit();
  }});
  log.info('ready');
}
)";

// One pixel to check, in output coordinates: the window's position, plus the element's box, plus a
// point inside it. For the circle that is 100 + 60 + 20 = 180 across and 100 + 10 + 20 = 130 down.
struct Swatch {
    const char* what;
    int x;
    int y;
    uint32_t colour;
};

TEST(CreateElementScriptTest, DescribedTreesDrawWhereTheySayOnceTheRootIsAttached) {
    // The image is stored beside index.js under the name the script's textures use.
    CompositorScriptRun run(drawingScript, {}, {}, {}, {}, {{"swatch.png", magentaImage}});
    if (!run.waitForRow("ready")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    ASSERT_TRUE(run.control().waitFor("mapped title=Drawn"));
    // A fixed position makes the pixels below predictable; the window then covers 100 to 400
    // across and 100 to 300 down.
    run.control().run("window title=Drawn move 100 100");
    // The window is drawn, its tree is not.
    ASSERT_TRUE(run.waitForPixel(130, 130, 0x000000));
    EXPECT_TRUE(run.waitForPixel(390, 290, 0x000000));
    // This point is inside the window, near its bottom right corner, and the pointer stays there
    // for both clicks.
    run.control().run("pointer move 390 290");
    // The script acts on the end of a press, so a full click is needed to attach the root.
    run.control().run("pointer click left");
    ASSERT_TRUE(run.waitForRow("attached"));
    // The mesh is a right triangle with its corner at (310, 110) and sides of 40, so its point is
    // taken 5 pixels in from that corner and not at the middle of the box. The particles' box
    // spans 360 to 390 across and 275 to 295 down: (362, 277) lies just within it, while 352
    // across and 267 down lie just outside.
    const Swatch swatches[] = {
        {"box", 130, 130, 0xff0000},      {"circle", 180, 130, 0x00ff00},
        {"panel", 230, 130, 0xff00ff},    {"sprite", 280, 130, 0xff00ff},
        {"mesh", 315, 115, 0x0000ff},     {"text", 130, 190, 0xffffff},
        {"polyline", 250, 231, 0xffff00}, {"nothing", 130, 290, 0x000000},
        // Born all over their box, tinted white: the texture's colour.
        {"particles", 375, 285, 0xff00ff},  {"particles' corner", 362, 277, 0xff00ff},
        {"left of the particles", 352, 285, 0x000000},
        {"above the particles", 375, 267, 0x000000},
    };
    // Each pixel is waited for, as the first frame after attaching may not hold everything yet,
    // and a wrong one does not stop the others from being checked.
    for (const Swatch& swatch : swatches) {
        EXPECT_TRUE(run.waitForPixel(swatch.x, swatch.y, swatch.colour))
            << swatch.what << " " << std::hex << run.control().pixel(swatch.x, swatch.y);
    }
    // The second press makes the script quit.
    run.control().run("pointer click left");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    // Unlike the other tests, this one looks up single rows instead of comparing the whole list,
    // so further warnings do not break it.
    const std::vector<std::string> rows = logRowsOf(outcome.output);
    // Only the root fills its parent: the children are placed by their aabb.
    EXPECT_EQ(std::count(rows.begin(), rows.end(),
                         "[ warn ] UI createElement: layout is 'none' and no item.size (or "
                         "item.width/height) set; defaulting to fill-parent. Use "
                         "size:{x:'auto',y:'auto'} to make this explicit."),
              1);
    // The root was found by its id before it was attached, so an element exists from its creation
    // even though nothing draws it.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "[ info ] created true"), rows.end())
        << outcome.output;
    // An exception thrown by a getter while the description is read must come out as the promise's
    // rejection, with its message kept.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "[ info ] particles Error: no seed"), rows.end())
        << outcome.output;
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "[ info ] null createElement: description must be an object"),
              rows.end())
        << outcome.output;
}

// The button hears only the secondary button, as its description's input
// options say; the list scrolls by the wheel. Once pressed, the button is
// destroyed and the list gets a press handler through the tree functions.
const std::string reactingScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
const at = (x, y, w, h) => ({aabb: {min: {x, y}, max: {x: x + w, y: y + h}}});
const filled = (w, h, colour) =>
  ({type: 'box', aabb: {min: {x: 0, y: 0}, max: {x: w, y: h}}, colour});
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Reacting', size: {x: 300, y: 200}});
  await C.setClearColour(id, 0, 0, 0, 1);
  let list = -1;
  const root = await UI.createElement(id, {child: [
    {id: 'button', item: at(10, 10, 80, 80), renderable: filled(80, 80, '#ff0000'),
     inputOptions: {buttons: ['secondary']},
     onPress: async (e) => {
       log.info(['button', e.phase, e.button, e.local.x, e.local.y].join(' '));
       if (e.phase !== 'end') return;
       const button = await UI.getElementById(id, 'button');
       log.info('destroyed ' + await UI.destroyElement(id, button));
       log.info('list handler ' + await UI.setOnPress(id, list, (p) => {
         log.info('list ' + p.phase);
         if (p.phase === 'end') quit();
       }));
     }},
    {id: 'list', item: at(150, 10, 100, 100), clipToBounds: true, scroll: {axis: 'y'},
     // The scroller also reports its start and end, with no movement.
     onScroll: (e) => e.scroll.y && log.info(['scroll', e.scroll.x, e.scroll.y, e.unit].join(' ')),
     child: [{item: at(0, 0, 100, 300), renderable: filled(100, 300, '#00ff00')}]},
  ]});
  list = await UI.getElementById(id, 'list');
  log.info('attached ' + await UI.attachRoot(id, root));
  log.info('ready');
}
)";

TEST(CreateElementScriptTest, HandlersScrollingAndInputOptionsOfDescriptionsHearInput) {
    CompositorScriptRun run(reactingScript);
    if (!run.waitForRow("ready")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    ASSERT_TRUE(run.control().waitFor("mapped title=Reacting"));
    run.control().run("window title=Reacting move 100 100");
    // Both colours are waited for before any input, so the pointer meets elements that are already
    // laid out and drawn. The points are the button's centre, (40, 40) within its box, and the
    // list at half its width.
    ASSERT_TRUE(run.waitForPixel(150, 150, 0xff0000));
    ASSERT_TRUE(run.waitForPixel(300, 150, 0x00ff00));
    run.control().run("pointer move 300 150");
    // One wheel step is reported to the script as 40 pixels, whatever the 15 in the command.
    run.control().run("pointer scroll vertical 15 discrete 1");
    run.control().run("pointer move 150 150");
    // The left click lands on the button but must leave no row, since its input options admit the
    // secondary button alone. The right click after it gives the start and end rows.
    run.control().run("pointer click left");
    run.control().run("pointer click right");
    // The handler destroys the button and gives the list its press handler in awaited steps. A
    // click on the list before this row could come too early to be heard.
    ASSERT_TRUE(run.waitForRow("list handler"));
    // With the button destroyed, the window's black clear colour shows in its place.
    EXPECT_TRUE(run.waitForPixel(150, 150, 0x000000));
    run.control().run("pointer move 300 150");
    // The list has no button options, so the left button reaches its new handler, whose end phase
    // quits the script.
    run.control().run("pointer click left");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    // Rows of other levels are left out, for example the fill-parent warning that a root described
    // without a size brings. What remains is compared in full, so a row from the left click on the
    // button would show.
    std::vector<std::string> shown;
    for (const std::string& row : logRowsOf(outcome.output)) {
        if (row.starts_with("[ info ]")) {
            shown.push_back(row);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "[ info ] attached true", "[ info ] ready", "[ info ] scroll 0 40 pixel",
                         "[ info ] button start secondary 40 40",
                         "[ info ] button end secondary 40 40", "[ info ] destroyed true",
                         "[ info ] list handler true", "[ info ] list start", "[ info ] list end"}))
        << outcome.output << outcome.errors;
}

} // namespace
