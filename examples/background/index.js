// Background: a vertical gradient with a soft highlight drifting slowly across
// it, on every output listed when the script starts.
import * as log from "Vorel/Log";
import { quit } from "Vorel/Engine";
import * as C from "Tesk/Compositor";
import * as UI from "Vorel/UserInterface";

const top = [0.12, 0.12, 0.24, 1];
const bottom = [0.45, 0.2, 0.35, 1];
const glowSize = 240;
const driftSeconds = 30;

// Four corners, each x, y, z, red, green, blue, alpha, u, v; two triangles.
function gradient(width, height) {
    const corner = (x, y, colour) => [x, y, 0, ...colour, 0, 0];
    return { type: "mesh", geometry: {
        vertex: [...corner(0, 0, top), ...corner(width, 0, top),
                 ...corner(width, height, bottom), ...corner(0, height, bottom)],
        indices: [0, 1, 2, 0, 2, 3] } };
}

async function decorate(display) {
    const id = await C.createWindow({ role: "background", display: display.display,
                                      title: `Tesk background ${display.display}` });
    const { width, height } = await C.getWindowInfo(id);
    const glowBox = { min: { x: 0, y: 0 }, max: { x: glowSize, y: glowSize } };
    const root = await UI.createElement(id, {
        item: { aabb: { min: { x: 0, y: 0 }, max: { x: width, y: height } }, width, height },
        renderable: gradient(width, height),
        child: [{ id: "glow", item: { aabb: glowBox, width: glowSize, height: glowSize },
                  renderable: { type: "circle", aabb: glowBox, colour: "#f5c2e740" } }] });
    // The glow goes round a wide loop, over and over, with no script work per frame.
    const glow = await UI.getElementById(id, "glow");
    const stops = 6;
    const drift = [...Array(stops + 1).keys()].map((stop) => {
        const angle = (2 * Math.PI * stop) / stops;
        return { time: (driftSeconds * stop) / stops, ease: "inOutQuad", looping: stop === stops,
                 position: { x: (width - glowSize) * (0.5 + 0.4 * Math.cos(angle)),
                             y: (height - glowSize) * (0.5 + 0.3 * Math.sin(2 * angle)) } };
    });
    await UI.startAnimation(id, glow, await UI.addAnimation(id, glow, drift));
    await UI.attachRoot(id, root);
}

// Started, not awaited: the default export must settle within 10 s, and a
// busy machine may take longer than that to make windows.
export default function () {
    decorateEveryOutput().catch((error) => {
        log.error(`background: ${error.message}`);
        quit();
    });
}

async function decorateEveryOutput() {
    const displays = await C.listDisplays(null);
    for (const display of displays) {
        await decorate(display);
    }
    log.info(`background on ${displays.map((display) => display.display).join(" ")}`);
}
