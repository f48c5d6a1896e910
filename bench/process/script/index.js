// Run by tesk_process_bench, tesk_input_bench, ui_tree_process_bench and
// native_module_restart_bench inside the real executable; the first script
// argument names what to do. Results are logged as rows starting with
// "bench ", which the drivers read from standard output. The UI modes run on a compositor and make their
// element through the test module "Module/elementmaker".
import { getRunState, getTime, quit, setRunState } from "Vorel/Engine";
import { on } from "Vorel/Event";
import * as log from "Vorel/Log";

const batchCalls = 10000;
const warmBatches = 20;
const sequentialCalls = 5000;
const timerMs = 1000;
const treeBoxes = 1000;
const treeRuns = 7;
const cycles = 10000;
const cyclesPerRow = 1000;
const overlayShownMs = 50;

function percentile(sorted, fraction) {
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

// Calls per second of one burst of calls awaited together.
async function burstRate(call) {
    const start = await getTime();
    await Promise.all(Array.from({ length: batchCalls }, call));
    const end = await getTime();
    return batchCalls / (end - start);
}

// Each sample is one full round trip: the main thread reads the clock, the
// script gets the value and makes the next call, which reaches the main
// thread again. With a call, each sample holds one awaited call more.
async function roundTripsMicros(call) {
    const trips = [];
    let previous = await getTime();
    for (let i = 0; i < sequentialCalls; i++) {
        if (call) {
            await call();
        }
        const now = await getTime();
        trips.push((now - previous) * 1e6);
        previous = now;
    }
    return trips.sort((a, b) => a - b);
}

// The burst rates of `call` and the round trips of the clock alone; then,
// for each named call of `trips`, its own round trip.
async function measureCalls(call = getRunState, trips = {}) {
    const first = await burstRate(call);
    const warm = [];
    for (let i = 0; i < warmBatches; i++) {
        warm.push(await burstRate(call));
    }
    warm.sort((a, b) => a - b);
    log.info(`bench calls/s first-burst=${first.toFixed(0)} median=${percentile(warm, 0.5).toFixed(0)}` +
             ` worst=${warm[0].toFixed(0)} best=${warm[warm.length - 1].toFixed(0)}` +
             ` calls=${(warmBatches + 1) * batchCalls}`);
    const clock = await roundTripsMicros();
    log.info(`bench round-trip-us p50=${percentile(clock, 0.5).toFixed(1)}` +
             ` p99=${percentile(clock, 0.99).toFixed(1)}`);
    for (const [name, tripCall] of Object.entries(trips)) {
        // The call's own trip: the pairs less the clock's trip alone.
        const pairs = await roundTripsMicros(tripCall);
        const p50 = percentile(pairs, 0.5);
        log.info(`bench call-trip-us ${name} p50=${(p50 - percentile(clock, 0.5)).toFixed(1)}` +
                 ` with-clock-p50=${p50.toFixed(1)} with-clock-p99=${percentile(pairs, 0.99).toFixed(1)}`);
    }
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

// Creates the tree `treeRuns` times, each but the last destroyed again, and
// logs the median time with the fastest and slowest; returns the last root.
async function createTrees(UI, id) {
    const description = boxTree();
    const times = [];
    let root = 0;
    for (let run = 1; run <= treeRuns; run++) {
        const start = await getTime();
        root = await UI.createElement(id, description);
        times.push((await getTime() - start) * 1e3);
        if (run < treeRuns) {
            await UI.destroyElement(id, root);
        }
    }
    times.sort((a, b) => a - b);
    const median = percentile(times, 0.5);
    log.info(`bench tree elements=${treeBoxes} runs=${treeRuns} create-ms median=${median.toFixed(2)}` +
             ` fastest=${times[0].toFixed(2)} slowest=${times[times.length - 1].toFixed(2)}` +
             ` us-per-round-trip=${(median * 1e3 / (2 * treeBoxes - 1)).toFixed(1)}`);
    return root;
}

// The process's figures read inside it, and the callback contexts the UI
// registry holds (a profiler gauge, so profiling stays on meanwhile).
function cycleFigures(probe, Profiler) {
    const gauge = Profiler.snapshot().gauges.find((entry) => entry.name === "ui.callbackContexts");
    return `${probe.figures()} contexts=${gauge ? gauge.current : "none"}`;
}

async function measureTree() {
    const C = await import("Tesk/Compositor");
    const UI = await import("Vorel/UserInterface");
    const Profiler = await import("Vorel/Profiler");
    const probe = await import("Module/restartprobe");
    const id = await C.createWindow({ role: "window", title: "Bench", size: { x: 400, y: 300 } });
    await C.setClearColour(id, 0, 0, 0, 1);
    const root = await createTrees(UI, id);
    await UI.attachRoot(id, root);
    // The driver presses the window once it has seen the tree; the tree goes
    // then, so that the frames the cycles cause draw next to nothing.
    const { setHandlers } = await import("Vorel/Input");
    const seen = new Promise((resolve) =>
        setHandlers(id, { onPress: (e) => e.phase === "end" && resolve() }));
    log.info("bench attached");
    await seen;
    await UI.destroyElement(id, root);
    Profiler.setEnabled(true);
    // One cycle first, so that what stays for good (the module's own
    // allocations) is in the starting figures.
    await UI.destroyElement(id, await UI.createElement(id, handledTree()));
    log.info(`bench cycles=0 ${cycleFigures(probe, Profiler)}`);
    const cycleStart = await getTime();
    for (let cycle = 1; cycle <= cycles; cycle++) {
        await UI.destroyElement(id, await UI.createElement(id, handledTree()));
        if (cycle % cyclesPerRow === 0) {
            const now = await getTime();
            log.info(`bench cycles=${cycle} ms-per-cycle=${((now - cycleStart) * 1e3 / cycle).toFixed(3)}` +
                     ` ${cycleFigures(probe, Profiler)}` + (cycle === cycles ? " done" : ""));
        }
    }
}

// A window of the compositor holding one element made through the C functions.
async function benchWindow() {
    const { createWindow } = await import("Tesk/Compositor");
    const maker = await import("Module/elementmaker");
    const id = await createWindow({ role: "window", title: "Bench", size: { x: 300, y: 200 } });
    maker.makeElement(id, 20, 20, 120, 120);
    while (maker.madeElement() === 0) {
        await new Promise((resolve) => setTimeout(resolve, 5));
    }
    return { id, element: maker.madeElement() };
}

async function measureUiCalls() {
    const UI = await import("Vorel/UserInterface");
    const { id, element } = await benchWindow();
    log.info("bench window");
    let step = 0;
    const moving = () => UI.setPosition(id, element, { x: ++step % 50, y: 10 });
    // A position that changes makes the window draw a frame before the next
    // call is taken; the same position again does not.
    await measureCalls(moving, {
        same: () => UI.setPosition(id, element, { x: 0, y: 10 }),
        moving,
    });
}

// Each press start logs the time the window read it (steady clock, ms); the
// driver compares it and the row's arrival with the time it pressed.
async function measurePresses() {
    const { setHandlers } = await import("Vorel/Input");
    const { id } = await benchWindow();
    await setHandlers(id, {
        onPress: (e) => log.info(`bench ${e.phase} read-ms=${e.timestamp.toFixed(3)}`),
    });
    log.info("bench window");
}

// Counts hover calls until a press; then logs the count and the highest
// length the script thread's queue reached meanwhile.
async function measureHover() {
    const { setHandlers } = await import("Vorel/Input");
    const Profiler = await import("Vorel/Profiler");
    const { id } = await benchWindow();
    let hovers = 0;
    await setHandlers(id, {
        onHover: () => { ++hovers; },
        onPress: (e) => {
            if (e.phase !== "start") {
                return;
            }
            const queue = Profiler.snapshot().gauges.find((gauge) => gauge.name.endsWith(".scriptQueue"));
            log.info(`bench hover calls=${hovers} queue-high=${queue ? queue.highWater : "none"}`);
            quit();
        },
    });
    Profiler.setEnabled(true);
    Profiler.reset();
    log.info("bench window");
}

// sessionLockState of "Tesk/Compositor": the module's call pattern with a
// main-thread step and no converter, as most of its functions have.
async function measureCompositorCalls() {
    const { sessionLockState } = await import("Tesk/Compositor");
    await measureCalls(sessionLockState, { sessionLockState });
}

// Overlays shaped like examples/overlay's (a panel that fades in, two lines
// of text and a button that lights up under the pointer) opened, shown a
// little while and closed, `args[1]` times (default 1,000); a row every
// tenth of the way, at which the driver reads the process's figures.
async function cycleOverlays(args) {
    const C = await import("Tesk/Compositor");
    const UI = await import("Vorel/UserInterface");
    const total = Number(args[1] ?? 1000);
    const text = (string, size) => ({ type: "text", string, size, font: "DejaVu Sans", colour: "#cdd6f4" });
    const at = (x, y, w, h) => ({ aabb: { min: { x, y }, max: { x: x + w, y: y + h } }, width: w, height: h });
    const panel = (w, h, colour) => ({ type: "box", aabb: { min: { x: 0, y: 0 }, max: { x: w, y: h } }, colour });
    for (let done = 0; done <= total; ++done) {
        if (done % Math.max(1, Math.floor(total / 10)) === 0 || done === total) {
            log.info(`bench overlay-cycles done=${done}`);
        }
        if (done === total) {
            break;
        }
        const id = await C.createWindow({ role: "overlay", anchor: "center", size: { x: 400, y: 200 },
                                          keyboardInteractivity: "exclusive", acceptPointerEvents: true,
                                          title: "Bench overlay" });
        const root = await UI.createElement(id, { item: at(0, 0, 400, 200), opacityMode: "composite",
                                                  renderable: panel(400, 200, "#313244"), child: [
            { item: at(24, 20, 352, 30), renderable: text("Tesk overlay", 22) },
            { item: at(24, 60, 352, 24), renderable: text("Press Escape to close", 16) },
            { item: at(120, 120, 160, 48), renderable: panel(160, 48, "#45475a"), onHover: () => {},
              child: [{ item: at(52, 12, 100, 30), renderable: text("Button", 16) }] },
        ] });
        const fadeIn = await UI.addAnimation(id, root, [{ time: 0, opacity: 0 }, { time: 0.4, opacity: 1 }]);
        await UI.startAnimation(id, root, fadeIn);
        await UI.attachRoot(id, root);
        // Long enough for its first frames.
        await new Promise((resolve) => setTimeout(resolve, overlayShownMs));
        await C.destroyWindow(id);
    }
}

const modes = {
    calls: () => measureCalls(),
    "overlay-cycles": cycleOverlays,
    tree: measureTree,
    "compositor-calls": measureCompositorCalls,
    "ui-calls": measureUiCalls,
    press: measurePresses,
    hover: measureHover,
    idle: () => {},
    timer: () => setInterval(() => {}, timerMs),
    "timer-log": () => setInterval(() => log.info("tick"), timerMs),
    // Each run imports the probe module, registers a text and restarts the
    // scripts; the driver counts the runs and ends the process.
    restarts: async () => {
        const probe = await import("Module/restartprobe");
        probe.registerText();
        log.info(`bench restart ${probe.figures()}`);
        setRunState(7);
    },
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
        mode(args);
    });
}
