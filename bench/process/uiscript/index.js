// Run by tesk_ui_bench inside the real executable on a test compositor; the
// first script argument names what to do. Results are logged as rows
// starting with "bench ", which the driver reads from standard output. The
// elements are made through the test module "Module/elementmaker".
import { getTime, quit } from "Vorel/Engine";
import * as C from "Tesk/Compositor";
import * as log from "Vorel/Log";
import * as UI from "Vorel/UserInterface";
import { setHandlers } from "Vorel/Input";

const hitTests = 200;
const paragraphLength = 10000;

const pause = () => new Promise((resolve) => setTimeout(resolve, 5));

function percentile(sorted, fraction) {
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

async function makeElement(maker, window, box, kind) {
    maker.makeElement(window, ...box, 0, kind);
    for (;;) {
        const made = maker.madeElement();
        if (made !== 0) return made;
        await pause();
    }
}

// Each click of the driver switches the box's colour; the row goes out just
// before the call, and the driver times it to the first frame showing it.
async function colourSwitches(window, maker) {
    const box = await makeElement(maker, window, [0, 0, 100, 100], 1);
    await UI.setBoxColour(window, box, "#ff0000");
    let green = false;
    await setHandlers(window, {onActivate: () => {
        green = !green;
        log.info("bench set " + (green ? "green" : "red"));
        UI.setBoxColour(window, box, green ? "#00ff00" : "#ff0000");
    }});
    log.info("bench window");
}

// Round trips of hitTestText on a wrapped paragraph, less the clock's own trip.
async function hitTestTrips(window, maker) {
    const text = await makeElement(maker, window, [0, 0, 300, 200], 2);
    const words = "lorem ipsum dolor sit amet consectetur adipiscing elit ";
    const paragraph = words.repeat(Math.ceil(paragraphLength / words.length)).slice(0, paragraphLength);
    log.info("bench text " + await UI.setTextFont(window, text, "DejaVu Sans") + " " +
             await UI.setTextSize(window, text, 12) + " " +
             await UI.setTextLayoutMode(window, text, "wrap") + " " +
             await UI.setTextAabb(window, text, {min: {x: 0, y: 0}, max: {x: 300, y: 4000}}) + " " +
             await UI.setTextString(window, text, paragraph));
    const measured = await UI.measureText(window, text);
    const clock = [];
    const trips = [];
    for (let i = 0; i < hitTests; i++) {
        const point = {x: (i * 37) % 300, y: (i * 53) % Math.max(1, measured.size.y)};
        const start = await getTime();
        const tick = await getTime();
        await UI.hitTestText(window, text, point);
        const end = await getTime();
        clock.push((tick - start) * 1e6);
        trips.push((end - tick) * 1e6);
    }
    clock.sort((a, b) => a - b);
    trips.sort((a, b) => a - b);
    const base = percentile(clock, 0.5);
    log.info(`bench hittest-us lines=${measured.lineCount} p50=${(percentile(trips, 0.5) - base).toFixed(1)}` +
             ` p99=${(percentile(trips, 0.99) - base).toFixed(1)} clock-p50=${base.toFixed(1)}`);
    quit();
}

export default function (args) { run(args[0]); }
async function run(mode) {
    const maker = await import("Module/elementmaker");
    const window = await C.createWindow({role: "window", title: "Bench", size: {x: 300, y: 200}});
    await C.setClearColour(window, 0, 0, 0, 1);
    if (mode === "colour") {
        await colourSwitches(window, maker);
    } else if (mode === "hittest") {
        await hitTestTrips(window, maker);
    } else {
        log.error("unknown mode " + mode);
        quit();
    }
}
