// Overlay: a panel centred over every other window that fades in. Its button
// lights up while the pointer is over it and says so when clicked; Escape
// closes the overlay and ends the script.
import * as log from "Vorel/Log";
import { quit } from "Vorel/Engine";
import { on } from "Vorel/Event";
import * as C from "Tesk/Compositor";
import * as UI from "Vorel/UserInterface";

const width = 400;
const height = 200;
const font = "DejaVu Sans";
const escapeKey = 1;

const at = (x, y, w, h) =>
    ({ aabb: { min: { x, y }, max: { x: x + w, y: y + h } }, width: w, height: h });
const box = (w, h, colour) =>
    ({ type: "box", aabb: { min: { x: 0, y: 0 }, max: { x: w, y: h } }, colour });
const text = (string, size) => ({ type: "text", string, size, font, colour: "#cdd6f4" });

// Started, not awaited: the default export must settle within 10 s, and a
// busy machine may take longer than that to make windows.
export default function () {
    showOverlay().catch((error) => {
        log.error(`overlay: ${error.message}`);
        quit();
    });
}

async function showOverlay() {
    const id = await C.createWindow({
        role: "overlay", anchor: "center", size: { x: width, y: height },
        keyboardInteractivity: "exclusive", acceptPointerEvents: true, title: "Tesk overlay" });
    await C.setClearColour(id, 0, 0, 0, 0);
    const colours = { enter: "#89b4fa", leave: "#45475a" };
    // The panel and all it holds fade in as one.
    const root = await UI.createElement(id, { item: at(0, 0, width, height), opacityMode: "composite",
                                              renderable: box(width, height, "#313244"), child: [
        { item: at(24, 20, 352, 30), renderable: text("Tesk overlay", 22) },
        { item: at(24, 60, 352, 24), renderable: text("Press Escape to close", 16) },
        { id: "button", item: at(120, 120, 160, 48), renderable: box(160, 48, colours.leave),
          onHover: (event) => {
              if (event.phase in colours) {
                  UI.setBoxColour(id, button, colours[event.phase]);
                  log.info(`pointer ${event.phase}`);
              }
          },
          onPress: (event) => event.phase === "end" && log.info("button clicked"),
          child: [{ item: at(52, 12, 100, 30), renderable: text("Button", 16) }] },
    ] });
    const button = await UI.getElementById(id, "button");
    const fadeIn = await UI.addAnimation(id, root, [
        { time: 0, opacity: 0 }, { time: 0.4, opacity: 1, ease: "outQuad" }]);
    await UI.startAnimation(id, root, fadeIn);
    await UI.attachRoot(id, root);

    on("keyDown", async (event) => {
        if (event.id === id && event.key === escapeKey) {
            await C.destroyWindow(id);
            log.info("overlay closed");
            quit();
        }
    });
    log.info("overlay ready");
}
