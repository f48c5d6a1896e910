// Window: an ordinary window with a list that scrolls by the wheel and two
// buttons that move the selection; the Up and Down keys move it too, Enter
// opens the selected item (it says so in the log) and closing the window ends
// the script.
import * as log from "Vorel/Log";
import { quit } from "Vorel/Engine";
import { on } from "Vorel/Event";
import * as C from "Tesk/Compositor";
import * as UI from "Vorel/UserInterface";

const font = "DejaVu Sans";
const itemCount = 20;
const rowHeight = 30;
const listBox = { x: 20, y: 20, width: 260, height: 240 };
const keys = { up: 103, down: 108, enter: 28 };

const at = (x, y, w, h) =>
    ({ aabb: { min: { x, y }, max: { x: x + w, y: y + h } }, width: w, height: h });
const box = (w, h, colour) =>
    ({ type: "box", aabb: { min: { x: 0, y: 0 }, max: { x: w, y: h } }, colour });
const text = (string, size) => ({ type: "text", string, size, font, colour: "#cdd6f4" });
const itemName = (index) => `Item ${index + 1}`;

function row(index) {
    return { item: at(0, index * rowHeight, listBox.width, rowHeight),
             child: [{ item: at(12, 6, listBox.width - 12, rowHeight - 6),
                       renderable: text(itemName(index), 16) }] };
}

function button(x, label, onClick) {
    return { item: at(x, 280, 120, 40), renderable: box(120, 40, "#45475a"),
             onPress: (event) => event.phase === "end" && onClick(),
             child: [{ item: at(16, 10, 104, 30), renderable: text(label, 16) }] };
}

// Started, not awaited: the default export must settle within 10 s, and a
// busy machine may take longer than that to make windows.
export default function () {
    showWindow().catch((error) => {
        log.error(`window: ${error.message}`);
        quit();
    });
}

async function showWindow() {
    const id = await C.createWindow({ role: "window", title: "Tesk window", appId: "tesk-example",
                                      size: { x: 440, y: 340 } });
    await C.setClearColour(id, 0x1e / 255, 0x1e / 255, 0x2e / 255, 1);
    let selected = 0;
    const root = await UI.createElement(id, { item: at(0, 0, 440, 340), child: [
        { id: "list", item: at(listBox.x, listBox.y, listBox.width, listBox.height),
          renderable: box(listBox.width, listBox.height, "#313244"),
          clipToBounds: true, scroll: { axis: "y" },
          child: [{ item: at(0, 0, listBox.width, itemCount * rowHeight), child: [
              { id: "selection", item: at(0, 0, listBox.width, rowHeight),
                renderable: box(listBox.width, rowHeight, "#89b4fa") },
              ...[...Array(itemCount).keys()].map(row)] }] },
        button(300, "Previous", () => select(selected - 1)),
        button(300 - 140, "Next", () => select(selected + 1)),
    ] });
    const selection = await UI.getElementById(id, "selection");

    async function select(index) {
        selected = Math.min(Math.max(index, 0), itemCount - 1);
        await UI.setPosition(id, selection, { x: 0, y: selected * rowHeight });
        log.info(`selected ${itemName(selected)}`);
    }

    await UI.attachRoot(id, root);
    on("keyDown", (event) => {
        if (event.id !== id) return;
        if (event.key === keys.up) select(selected - 1);
        if (event.key === keys.down) select(selected + 1);
        if (event.key === keys.enter) log.info(`opened ${itemName(selected)}`);
    });
    on("windowClosed", async (event) => {
        if (event.id !== id) return;
        await C.destroyWindow(id);
        log.info("window closed");
        quit();
    });
    log.info("window ready");
}
