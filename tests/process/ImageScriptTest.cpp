// Images and screenshots taken by a script through "Tesk/Image" and
// "Tesk/Screenshot" in the executable on the test compositor: what each call
// settles with, pixels read back through crop and encode (of both kinds of
// screenshot too), the store as a restarted script finds it, a screenshot
// replaced by the next one with its id, and a screenshot of the script's own
// window, blurred and shown in a sprite. A file that cannot be decoded is
// refused with a warning that says why; a texture whose header claims more
// than the device can hold is refused before anything of it is decoded.
#include "CompositorScriptRun.h"
#include "LogRows.h"
#include "ProcessStatus.h"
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
const std::string magentaImage(magentaPng.begin(), magentaPng.end());
// The header of a 4096 by 4096 grey image of 16-bit samples and no samples:
// an unsafe decoder reads far past these 19 bytes.
const std::string greyHeaderOnly = "P5\n4096 4096\n65535\n";

// The first run stores an image and a screenshot of its blue window, then
// restarts the scripts. The second run reads both, draws a red box and a
// sprite of the loaded image on the window, and takes the screenshots again.
// `pixel` reads one pixel of a stored image as rrggbb through a 1 by 1 crop
// encoded as BMP, whose last four bytes hold its blue, green and red.
const std::string imageScript = R"(
import * as log from 'Vorel/Log';
import { setRunState } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import * as Image from 'Tesk/Image';
import * as Screenshot from 'Tesk/Screenshot';
const row = (name, value) => log.info(name + ' ' + value);
const settled = (promise) => promise.then((v) => String(v), (e) => 'rejected ' + e.message);
const at = (x, y, w, h) => ({aabb: {min: {x, y}, max: {x: x + w, y: y + h}}, size: {x: w, y: h}});
const square = (w) => ({min: {x: 0, y: 0}, max: {x: w, y: w}});
const hex = (n) => n.toString(16).padStart(2, '0');
const own = '/ram/screenshot/own';
export default function () { start(); }
async function start() {
  const windows = await C.listWindows();
  if (windows.length === 0) {
    const id = await C.createWindow({role: 'background'});
    await C.setClearColour(id, 0, 0, 1, 1);
    row('first run', await Image.load(id, {path: 'swatch.png', id: 'kept'}) + ' ' +
        await Screenshot.capture(id, {source: 'vulkan', id: 'own'}));
    setRunState(7);
    return;
  }
  const id = windows[0];
  const pixel = async (src, x, y) => {
    const one = await Image.crop(id, {src, dst: 'probe', x, y, width: 1, height: 1});
    const bytes = await Image.encode(id, {src: one, format: 'bmp'});
    const n = bytes.length;
    return hex(bytes[n - 2]) + hex(bytes[n - 3]) + hex(bytes[n - 4]);
  };
  row('restarted', await pixel('/ram/kept', 1, 1) + ' ' + await pixel(own, 30, 30));
  const loading = Image.load(id, {path: 'swatch.png', id: 'swatch'});
  const encoding = Image.encode(id, {src: '/ram/swatch'});
  row('load', await loading);
  row('png', (await encoding).slice(0, 4).join(','));
  row('absent asset', JSON.stringify(await Image.load(id, {path: 'none.png'})));
  row('header only', JSON.stringify(await Image.load(id, {path: 'header.pgm'})));
  row('not an image', JSON.stringify(await Image.load(id, {path: 'notes.txt'})));
  row('bare key', await settled(Image.encode(id, {src: 'swatch'})));
  row('webp', await settled(Image.encode(id, {src: '/ram/swatch', format: 'webp'})));
  row('hash', /^[0-9a-f]{16}$/.test(await Image.perceptualHash(id, {src: '/ram/swatch'})));
  row('PHASH', await settled(Image.perceptualHash(id, {src: '/ram/swatch', algorithm: 'PHASH'})));
  row('no window', await settled(Image.load(0, {path: 'swatch.png'})));
  row('no source', await settled(Image.blur(id, {src: '/ram/none'})));
  const stops = [{at: 0, colour: [1, 0, 0, 1]}, {offset: 1, color: [0, 1, 0, 1]}];
  const gradient = await Image.gradient(id, {type: 'linear', width: 8, height: 2, stops,
                                             linear: {to: {x: 1, y: 0}}});
  row('gradient', gradient + ' ' + await pixel(gradient, 0, 0) + ' ' + await pixel(gradient, 7, 1));
  const big = await Image.resize(id, {src: '/ram/swatch', dst: 'big', width: 4, height: '3'});
  row('resize', big + ' ' + await pixel(big, 3, 2));
  const root = await UI.createElement(id, {item: {size: {x: 'auto', y: 'auto'}}, child: [
    {id: 'box', item: at(10, 10, 40, 40), renderable: {type: 'box', aabb: square(40), colour: '#ff0000'}},
    {id: 'shown', item: at(60, 10, 40, 40),
     renderable: {type: 'sprite', texture: '/ram/swatch', frames: [{size: {x: 40, y: 40}}]}},
  ]});
  await UI.attachRoot(id, root);
  const box = await UI.getElementById(id, 'box');
  const rendered = await Image.render(id, box, {size: {x: 40, y: 40}});
  row('render', (rendered === '/ram/' + id + ':' + box) + ' ' + await pixel(rendered, 20, 20));
  row('no element', await settled(Image.render(id, 99999, {})));
  const spots = async (src) =>
    [await pixel(src, 30, 30), await pixel(src, 80, 30), await pixel(src, 300, 300)].join(' ');
  row('vulkan', await Screenshot.capture(id, {source: 'vulkan', id: 'own'}));
  row('own', await spots(own));
  row('wayland', await Screenshot.capture(id, {}));
  row('output', await spots('/ram/screenshot/default'));
  row('no window shot', await settled(Screenshot.capture(0, {})));
  row('destroy', await Image.destroy(id, 'swatch') + ' ' + await Image.unload(id, '/ram/big'));
  await Image.crop(id, {src: own, dst: 'corner', width: 60, height: 60});
  await Image.blur(id, {src: '/ram/corner', dst: 'blurred', radius: 2, passes: 1});
  row('shown', await UI.setTexture(id, await UI.getElementById(id, 'shown'), '/ram/blurred'));
}
)";

TEST(ImageScriptTest, ImagesAndScreenshotsSettleAsTheyShouldHoldWhatWasDrawnAndOutliveARestart) {
    CompositorScriptRun run(imageScript, {}, {}, {}, {},
                            {{"swatch.png", magentaImage},
                             {"header.pgm", greyHeaderOnly},
                             {"notes.txt", "a note, not a picture"}});
    if (!run.waitForRow("shown")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    // The sprite now shows the blurred corner: red in its middle.
    EXPECT_TRUE(run.waitForPixel(80, 30, 0xff0000, 8)) << std::hex << run.control().pixel(80, 30);
    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    const std::vector<std::string> rows = logRowsOf(outcome.output);
    const std::vector<std::string> expected = {
        "[ info ] first run /ram/kept true",
        "[ info ] restarted ff00ff 0000ff",
        "[ info ] load /ram/swatch",
        "[ info ] png 137,80,78,71",
        "[ info ] absent asset \"\"",
        "[ info ] header only \"\"",
        "[ info ] not an image \"\"",
        "[ info ] bare key rejected Source image not loaded",
        "[ info ] webp rejected Image encoding failed",
        "[ info ] hash true",
        "[ info ] PHASH rejected Unsupported perceptual hash algorithm",
        "[ info ] no window rejected Invalid window",
        "[ info ] no source rejected Source image not loaded",
        "[ info ] gradient /ram/gradient ef1000 10ef00",
        "[ info ] resize /ram/big ff00ff",
        "[ info ] render true ff0000",
        "[ info ] no element rejected Invalid element",
        "[ info ] vulkan true",
        "[ info ] own ff0000 ff00ff 0000ff",
        "[ info ] wayland true",
        "[ info ] output ff0000 ff00ff 0000ff",
        "[ info ] no window shot rejected Window does not exist",
        "[ info ] destroy true false",
        "[ info ] shown true",
    };
    for (const std::string& row : expected) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end())
            << row << "\n"
            << outcome.output << outcome.errors;
    }
    EXPECT_EQ(troubleRows(rows),
              (std::vector<std::string>{
                  "[ warn ] Cannot decode image header.pgm: a broken PNM file",
                  "[ warn ] Cannot decode image notes.txt: not a PNG, JPEG, GIF, BMP, TGA or PNM file",
              }))
        << outcome.errors;
}

// A 1 x 1 PNG whose header says 16385 x 16384 (about 70 bytes; the
// checksum it breaks is not checked): a gibibyte of pixels.
std::string hugeHeaderPng() {
    std::vector<std::uint8_t> file = TeskTest::pngBytes({0, 0, 0, 255}, 1, 1);
    const std::uint8_t size[] = {0, 0, 0x40, 0x01, 0, 0, 0x40, 0x00};
    std::copy(std::begin(size), std::end(size), file.begin() + 16);
    return {file.begin(), file.end()};
}

// A click asks for the texture, once the process's peak resident memory has
// been read.
const std::string hugeTextureScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import { setHandlers } from 'Vorel/Input';
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Huge', size: {x: 200, y: 100}});
  await setHandlers(id, {
    onPress: async (e) => {
      if (e.phase !== 'start') return;
      const made = await UI.createElement(id, {item: {size: {x: 64, y: 64}},
        renderable: {type: 'sprite', texture: 'huge.png', frames: [{size: {x: 64, y: 64}}]}})
        .then((root) => String(root > 0), (e) => 'rejected ' + e.message);
      log.info('element ' + made);
      quit();
    },
  });
  log.info('ready');
}
)";

TEST(ImageScriptTest, ATextureWhoseHeaderIsTooLargeIsRefusedBeforeItIsDecoded) {
    CompositorScriptRun run(hugeTextureScript, {}, {}, {}, {}, {{"huge.png", hugeHeaderPng()}});
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    ASSERT_TRUE(run.control().waitFor("mapped title=Huge"));
    const long peakBefore = processStatusKiB(run.processId(), "VmHWM");
    run.control().run("window title=Huge move 100 100");
    run.control().run("pointer move 150 150");
    run.control().run("pointer click left");
    if (!run.waitForRow("element")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    const long peakAfter = processStatusKiB(run.processId(), "VmHWM");
    const TeskProcess::Outcome outcome = run.finish();
    EXPECT_LT(peakAfter - peakBefore, 16 * 1024) << "KiB more at the peak";
    const std::vector<std::string> rows = logRowsOf(outcome.output);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
        return row.starts_with("[ error ]") &&
               row.find("TexturePool: cannot load huge.png: Texture size 16385x16384 exceeds "
                        "the device limit") != std::string::npos;
    })) << outcome.output;
}

} // namespace
