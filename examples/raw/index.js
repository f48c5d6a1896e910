// Raw: without a desktop, straight on the displays. Run it from a text
// console (Ctrl+Alt+F3, say) as a user who may use the GPU and the console:
//     tesk -m examples/raw
// It opens a window on each of the first two connected displays, each showing
// the display's name and size, and runs until Ctrl-C or SIGTERM, which give
// the console back as it was.
import * as log from "Vorel/Log";
import { quit } from "Vorel/Engine";
import * as C from "Tesk/Compositor";
import * as UI from "Vorel/UserInterface";

const font = "DejaVu Sans";
const colours = ["#89b4fa", "#a6e3a1"];
const header = 40;

const at = (x, y, w, h) =>
    ({ aabb: { min: { x, y }, max: { x: x + w, y: y + h } }, width: w, height: h });
const box = (w, h, colour) =>
    ({ type: "box", aabb: { min: { x: 0, y: 0 }, max: { x: w, y: h } }, colour });
const text = (string, size) => ({ type: "text", string, size, font, colour: "#1e1e2e" });

async function show(display, colour) {
    const id = await C.createWindow({ role: "raw", display: display.display });
    await C.setClearColour(id, 0x1e / 255, 0x1e / 255, 0x2e / 255, 1);
    // The listing gives sizes as text.
    const width = Number(display.width);
    const height = Number(display.height);
    const side = Math.min(width, height) / 2;
    const root = await UI.createElement(id, { item: at(0, 0, width, height), child: [
        { item: at(0, 0, width, header), renderable: box(width, header, colour),
          child: [{ item: at(12, 8, width - 12, header - 8),
                    renderable: text(`${display.name} ${width}x${height}`, 18) }] },
        { item: at((width - side) / 2, (height + header - side) / 2, side, side),
          renderable: box(side, side, colour) },
    ] });
    await UI.attachRoot(id, root);
    log.info(`raw window on ${display.name}`);
}

// Started, not awaited: the default export must settle within 10 s, and a
// busy machine may take longer than that to make windows.
export default function () {
    showDisplays().catch((error) => {
        log.error(`raw: ${error.message}`);
        quit();
    });
}

async function showDisplays() {
    const displays = await C.listDisplays({ backend: "drm" });
    if (displays.length === 0) {
        log.warn("no connected display");
        return;
    }
    for (const [index, display] of displays.slice(0, 2).entries()) {
        await show(display, colours[index]);
    }
}
