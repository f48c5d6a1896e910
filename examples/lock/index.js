// Lock: locks the session and draws a clock and a password prompt on every
// output; typed characters show as dots, Backspace removes one, and Enter
// unlocks.
//
// THIS EXAMPLE DOES NOT AUTHENTICATE: Enter unlocks whatever was typed. It
// shows how a lock screen is drawn and fed with keys, and is no lock to use.
import * as log from "Vorel/Log";
import { quit } from "Vorel/Engine";
import { on } from "Vorel/Event";
import * as C from "Tesk/Compositor";
import * as UI from "Vorel/UserInterface";

const font = "DejaVu Sans";
const keys = { backspace: 14, enter: 28 };
const dotSize = 16;
const dotStride = 24;
const promptWidth = 360;

const at = (x, y, w, h) =>
    ({ aabb: { min: { x, y }, max: { x: x + w, y: y + h } }, width: w, height: h });
const text = (string, size) => ({ type: "text", string, size, font, colour: "#cdd6f4" });
const clockText = () => new Date().toTimeString().slice(0, 8);
const dot = (index) => ({ item: at(12 + index * dotStride, 12, dotSize, dotSize),
                          renderable: { type: "circle", colour: "#89b4fa",
                                        aabb: { min: { x: 0, y: 0 },
                                                max: { x: dotSize, y: dotSize } } } });

// One output's lock surface: its clock, its prompt box and the dots in it.
async function lockScreen(display) {
    const id = await C.createWindow({ role: "lock", display: display.display });
    await C.setClearColour(id, 0x11 / 255, 0x11 / 255, 0x1b / 255, 1);
    const { width, height } = await C.getWindowInfo(id);
    const left = (width - promptWidth) / 2;
    const top = height / 2;
    const root = await UI.createElement(id, { item: at(0, 0, width, height), child: [
        { id: "clock", item: at(left, top - 120, promptWidth, 60),
          renderable: text(clockText(), 48) },
        { item: at(left, top - 40, promptWidth, 30), renderable: text("Type, then Enter", 16) },
        { id: "prompt", item: at(left, top, promptWidth, 40),
          renderable: { type: "box", colour: "#313244",
                        aabb: { min: { x: 0, y: 0 }, max: { x: promptWidth, y: 40 } } } },
    ] });
    await UI.attachRoot(id, root);
    return { id, clock: await UI.getElementById(id, "clock"),
             prompt: await UI.getElementById(id, "prompt"), dots: [] };
}

async function showDots(screen, count) {
    while (screen.dots.length > count) {
        await UI.destroyElement(screen.id, screen.dots.pop());
    }
    while (screen.dots.length < count) {
        const element = await UI.createElement(screen.id, dot(screen.dots.length));
        await UI.attach(screen.id, screen.prompt, element);
        screen.dots.push(element);
    }
}

const tick = (screen) => UI.setTextString(screen.id, screen.clock, clockText());

// Started, not awaited: the default export must settle within 10 s, and a
// busy machine may take longer than that to make windows.
export default function () {
    lockEveryOutput().catch((error) => {
        log.error(`lock: ${error.message}`);
        quit();
    });
}

async function lockEveryOutput() {
    const screens = [];
    for (const display of await C.listDisplays(null)) {
        screens.push(await lockScreen(display));
    }
    log.info(`locked ${screens.length} outputs`);
    let typed = "";
    const count = () => [...typed].length;
    // One change at a time: each builds on the elements the one before left.
    let drawing = Promise.resolve();
    const draw = (change) => {
        drawing = drawing.then(() => Promise.all(screens.map(change)));
    };
    const update = () => draw((screen) => showDots(screen, count()));
    const ticking = setInterval(() => draw(tick), 1000);
    on("textInput", (event) => {
        // Backspace and Enter come as control characters too; the keys handle them.
        if (/^[^\x00-\x1f\x7f]+$/u.test(event.text)) {
            typed += event.text;
            update();
        }
    });
    on("keyDown", async (event) => {
        if (event.key === keys.backspace) {
            typed = [...typed].slice(0, -1).join("");
            update();
        } else if (event.key === keys.enter) {
            log.info(`unlocking after ${count()} characters`);
            clearInterval(ticking);
            await drawing;
            await C.unlockSession();
            for (const screen of screens) {
                await C.destroyWindow(screen.id);
            }
            quit();
        }
    });
}
