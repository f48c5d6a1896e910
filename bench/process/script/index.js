// Run by tesk_process_bench inside the real executable; the first script
// argument names what to do. Results are logged as rows starting with "bench ",
// which the driver reads from standard output.
import { getRunState, getTime, quit } from "Vorel/Engine";
import { on } from "Vorel/Event";
import * as log from "Vorel/Log";
import * as C from "Tesk/Compositor";
import * as UI from "Vorel/UserInterface";

const batchCalls = 10000;
const warmBatches = 20;
const sequentialCalls = 5000;
const timerMs = 1000;
const treeBoxes = 1000;
const cycles = 10000;
const cyclesPerRow = 1000;

function percentile(sorted, fraction) {
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

// Calls per second of one burst of calls awaited together.
async function burstRate() {
    const start = await getTime();
    await Promise.all(Array.from({ length: batchCalls }, () => getRunState()));
    const end = await getTime();
    return batchCalls / (end - start);
}

// Each sample is one full round trip: the main thread reads the clock, the
// script gets the value and makes the next call, which reaches the main
// thread again.
async function roundTripsMicros() {
    const trips = [];
    let previous = await getTime();
    for (let i = 0; i < sequentialCalls; i++) {
        const now = await getTime();
        trips.push((now - previous) * 1e6);
        previous = now;
    }
    return trips.sort((a, b) => a - b);
}

async function measureCalls() {
    const first = await burstRate();
    const warm = [];
    for (let i = 0; i < warmBatches; i++) {
        warm.push(await burstRate());
    }
    warm.sort((a, b) => a - b);
    log.info(`bench calls/s first-burst=${first.toFixed(0)} median=${percentile(warm, 0.5).toFixed(0)}` +
             ` worst=${warm[0].toFixed(0)} best=${warm[warm.length - 1].toFixed(0)}` +
             ` calls=${(warmBatches + 1) * batchCalls}`);
    const trips = await roundTripsMicros();
    log.info(`bench round-trip-us p50=${percentile(trips, 0.5).toFixed(1)}` +
             ` p99=${percentile(trips, 0.99).toFixed(1)}`);
    quit();
}

const boxAt = (x, y, w, h, colour) => ({
    item: { aabb: { min: { x, y }, max: { x: x + w, y: y + h } }, width: w, height: h },
    renderable: { type: "box", aabb: { min: { x: 0, y: 0 }, max: { x: w, y: h } }, colour },
});

// A box each; the first covers the window, so that the driver sees the tree
// in any pixel. Every element has a size, so no layout warning is logged.
function boxTree() {
    const child = [boxAt(0, 0, 400, 300, "#ff0000")];
    for (let i = 1; i < treeBoxes - 1; i++) {
        child.push(boxAt((i % 40) * 10, Math.floor(i / 40) * 10, 8, 8, "#00ff00"));
    }
    return { item: { width: 400, height: 300 }, child };
}

function handledTree() {
    return {
        item: { width: 10, height: 10 },
        onPress: () => {},
        inputOptions: { longPressMs: 700 },
        child: Array.from({ length: 9 }, (_, i) => boxAt(i, 0, 1, 1, "#0000ff")),
    };
}

async function measureTree() {
    const id = await C.createWindow({ role: "window", title: "Bench", size: { x: 400, y: 300 } });
    await C.setClearColour(id, 0, 0, 0, 1);
    const description = boxTree();
    const start = await getTime();
    const root = await UI.createElement(id, description);
    const end = await getTime();
    log.info(`bench tree elements=${treeBoxes} create-ms=${((end - start) * 1e3).toFixed(2)}` +
             ` us-per-round-trip=${((end - start) * 1e6 / (2 * treeBoxes - 1)).toFixed(1)}`);
    await UI.attachRoot(id, root);
    log.info("bench attached");
    const cycleStart = await getTime();
    for (let cycle = 1; cycle <= cycles; cycle++) {
        await UI.destroyElement(id, await UI.createElement(id, handledTree()));
        if (cycle % cyclesPerRow === 0) {
            const now = await getTime();
            log.info(`bench cycles=${cycle} ms-per-cycle=${((now - cycleStart) * 1e3 / cycle).toFixed(3)}` +
                     (cycle === cycles ? " done" : ""));
        }
    }
}

const modes = {
    tree: measureTree,
    calls: measureCalls,
    idle: () => {},
    timer: () => setInterval(() => {}, timerMs),
    "timer-log": () => setInterval(() => log.info("tick"), timerMs),
};

export default function (args) {
    const mode = modes[args[0]];
    if (!mode) {
        log.error(`bench unknown mode ${args[0]}`);
        quit();
        return;
    }
    on("ready", () => {
        log.info("bench ready");
        mode();
    });
}
