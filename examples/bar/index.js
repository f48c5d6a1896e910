// Bar: a top bar with workspace-like boxes, one highlighted, a line of text and
// a clock (HH:MM:SS, updated each second). The highlight slides on to the next
// box every few seconds by itself until a box is clicked; then it goes to the
// clicked box and stays. The highlighted box's digit is dark, to stand out
// against the light highlight.
// scripts/demo runs it on the test compositor and saves a screenshot.
import * as log from "Vorel/Log";
import { quit } from "Vorel/Engine";
import * as C from "Tesk/Compositor";
import * as UI from "Vorel/UserInterface";

const thickness = 32;
const font = "DejaVu Sans";
const colours = { bar: "#1e1e2e", box: "#313244", highlight: "#89b4fa", text: "#cdd6f4" };
const workspaceCount = 5;
const boxSize = 24;
const boxStride = 32;
const slideEveryMs = 3000;

const at = (x, y, width, height) =>
    ({ aabb: { min: { x, y }, max: { x: x + width, y: y + height } }, width, height });
const box = (w, h, colour) =>
    ({ type: "box", aabb: { min: { x: 0, y: 0 }, max: { x: w, y: h } }, colour });
const text = (string, size, colour = colours.text) =>
    ({ type: "text", string, size, font, colour });
const boxX = (index) => 8 + index * boxStride;
const clockWidth = 100;
const clockText = () => new Date().toTimeString().slice(0, 8);

const digitId = (index) => `digit${index + 1}`;
const digitColour = (highlighted) => (highlighted ? colours.bar : colours.text);

function workspace(index, onChoose) {
    return {
        item: at(boxX(index), 4, boxSize, boxSize),
        child: [{ id: digitId(index), item: at(7, 3, boxSize - 7, boxSize - 3),
                  renderable: text(String(index + 1), 16, digitColour(index === 0)) }],
        onPress: (event) => event.phase === "end" && onChoose(index),
    };
}

// Started, not awaited: the default export must settle within 10 s, and a
// busy machine may take longer than that to make windows.
export default function () {
    showBar().catch((error) => {
        log.error(`bar: ${error.message}`);
        quit();
    });
}

async function showBar() {
    const id = await C.createWindow({ role: "bar", edge: "top", thickness, title: "Tesk bar",
                                      acceptPointerEvents: true });
    await C.setClearColour(id, 0.118, 0.118, 0.18, 1);
    const slots = [];
    for (let index = 0; index < workspaceCount; ++index) {
        slots.push({ item: at(boxX(index), 4, boxSize, boxSize),
                     renderable: box(boxSize, boxSize, colours.box) });
    }
    let current = 0;
    const { width } = await C.getWindowInfo(id);
    const root = await UI.createElement(id, { item: at(0, 0, width, thickness), child: [
        ...slots,
        { id: "highlight", item: at(boxX(0), 4, boxSize, boxSize),
          renderable: box(boxSize, boxSize, colours.highlight) },
        ...[...Array(workspaceCount).keys()].map((index) => workspace(index, click)),
        { item: at(200, 6, 600, 24), renderable: text("Tesk: a scripted bar on Vulkan", 16) },
        { id: "clock", item: at(width - clockWidth, 6, clockWidth, 24),
          renderable: text(clockText(), 16) },
    ] });
    const highlight = await UI.getElementById(id, "highlight");
    const clock = await UI.getElementById(id, "clock");

    // The highlight's box slides from one workspace to another.
    const slideTo = (from, to) => [
        { time: 0, position: { x: boxX(from) - boxX(0), y: 0 } },
        { time: 0.3, position: { x: boxX(to) - boxX(0), y: 0 }, ease: "outCubic" }];
    const slide = await UI.addAnimation(id, highlight, slideTo(0, 0));
    const digits = await Promise.all(
        [...Array(workspaceCount).keys()].map((index) => UI.getElementById(id, digitId(index))));
    async function choose(index) {
        await UI.updateAnimation(id, highlight, slide, slideTo(current, index));
        await UI.startAnimation(id, highlight, slide);
        await UI.setTextColour(id, digits[current], digitColour(false));
        await UI.setTextColour(id, digits[index], digitColour(true));
        current = index;
        log.info(`workspace ${index + 1}`);
    }
    let sliding = 0;
    async function click(index) {
        clearInterval(sliding);
        await choose(index);
    }
    const tick = () => UI.setTextString(id, clock, clockText());

    await UI.attachRoot(id, root);
    setInterval(tick, 1000);
    sliding = setInterval(() => choose((current + 1) % workspaceCount), slideEveryMs);
    log.info("bar ready");
}
