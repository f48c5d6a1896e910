// Run by tesk_ui_bench inside the real executable on a test compositor; the
// first script argument names what to do. Results are logged as rows
// starting with "bench ", which the driver reads from standard output. The
// colour and hit-test elements are made through the test module
// "Module/elementmaker"; the animation modes make theirs with createElement
// and load "Module/boxanimator" and "Module/restartprobe" instead.
import { getTime, quit } from "Vorel/Engine";
import * as C from "Tesk/Compositor";
import * as log from "Vorel/Log";
import * as Profiler from "Vorel/Profiler";
import * as UI from "Vorel/UserInterface";
import { setHandlers } from "Vorel/Input";

const hitTests = 200;
const paragraphLength = 10000;
const animatedBoxes = 1000;
const animatedMs = 3000;
// The nth box fades from green to blue, its red share set by n, in one
// second, again and again: every frame changes every box, and neighbours
// differ whether or not their animations are in step. Colours only: with an
// opacity fade lavapipe spent two to three times as long on a frame of
// boxes started over several frames (as the module's calls start them) as
// on boxes started in one (as the box animator does). The box animator
// gives the same through the C functions.
const fadingFrames = (n) => [
    {time: 0, colour: [(n % 8) / 8, 1, 0, 1], looping: true},
    {time: 1, colour: [(n % 8) / 8, 0, 1, 1]},
];
const endBatches = 100;
const endBatchSize = 100;
const endBatchesPerRow = 10;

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

const boxAt = (x, y, size) => ({
    item: {aabb: {min: {x, y}, max: {x: x + size, y: y + size}}, width: size, height: size},
    renderable: {type: "box", aabb: {min: {x: 0, y: 0}, max: {x: size, y: size}}, colour: "#00ff00"},
});

// `count` boxes of 6 pixels in rows of 40 under a root filling the window,
// made one createElement each and hung under the root by id; the root is
// attached, and the boxes' ids come back.
async function boxGrid(window, count) {
    const boxes = await Promise.all(Array.from({length: count},
        (_, i) => UI.createElement(window, boxAt((i % 40) * 7, Math.floor(i / 40) * 7, 6))));
    const root = await UI.createElement(window, {item: {width: 300, height: 200}, child: boxes});
    await UI.attachRoot(window, root);
    return {root, boxes};
}

const counterCalls = (thread, name) => {
    const counter = Profiler.snapshot().counters.find((c) => c.thread === thread && c.name === name);
    return counter ? counter.calls : 0;
};

// The boxes fade, through the module or through the C functions; the driver
// reads the process's CPU time between the start and end rows and divides it
// by the frames drawn meanwhile.
async function animatedFrames(window, throughModule) {
    const {boxes} = await boxGrid(window, animatedBoxes);
    if (throughModule) {
        await Promise.all(boxes.map(async (box, n) =>
            UI.startAnimation(window, box, await UI.addAnimation(window, box, fadingFrames(n)))));
    } else {
        const animator = await import("Module/boxanimator");
        animator.animate(window, boxes);
        while (animator.animated() === 0) await pause();
        if (animator.animated() !== boxes.length) log.error("bench animate refused");
    }
    Profiler.setEnabled(true);
    Profiler.reset();
    log.info("bench animate start");
    await new Promise((resolve) => setTimeout(resolve, animatedMs));
    log.info(`bench animate end frames=${counterCalls("tesk:main", "uiDraw")}`);
    quit();
}

// Resolves once `ended()` holds, looking every few milliseconds.
async function until(ended) {
    while (!ended()) await pause();
}

// A batch of boxes, each given a short animation with an end callback; the
// odd batches are destroyed once every end was heard, the even ones at once.
async function endCallbackBatch(window, batch) {
    const {root, boxes} = await boxGrid(window, endBatchSize);
    let ends = 0;
    await Promise.all(boxes.map(async (box) => {
        const index = await UI.addAnimation(window, box, [{time: 0, opacity: 1}, {time: 0.02, opacity: 0.5}]);
        await UI.onAnimationEnd(window, box, index, () => { ++ends; });
        await UI.startAnimation(window, box, index);
    }));
    if (batch % 2 === 1) await until(() => ends === boxes.length);
    await UI.destroyElement(window, root);
}

// The process's figures read inside it, and the callback contexts of the UI
// registry (a profiler gauge, so profiling stays on meanwhile).
function processFigures(probe) {
    const gauge = Profiler.snapshot().gauges.find((entry) => entry.name === "ui.callbackContexts");
    return `${probe.figures()} contexts=${gauge ? gauge.current : "none"}`;
}

async function endCallbacks(window) {
    const probe = await import("Module/restartprobe");
    Profiler.setEnabled(true);
    // One batch first, so that what stays for good is in the starting figures.
    await endCallbackBatch(window, 0);
    log.info(`bench ends=0 ${processFigures(probe)}`);
    for (let batch = 1; batch <= endBatches; batch++) {
        await endCallbackBatch(window, batch);
        if (batch % endBatchesPerRow === 0) {
            log.info(`bench ends=${batch * endBatchSize} ${processFigures(probe)}` +
                     (batch === endBatches ? " done" : ""));
        }
    }
    quit();
}

const modes = {
    colour: async (window) => colourSwitches(window, await import("Module/elementmaker")),
    hittest: async (window) => hitTestTrips(window, await import("Module/elementmaker")),
    "animate-module": (window) => animatedFrames(window, true),
    "animate-c": (window) => animatedFrames(window, false),
    ends: endCallbacks,
};

export default function (args) { run(args[0]); }
async function run(mode) {
    const window = await C.createWindow({role: "window", title: "Bench", size: {x: 300, y: 200}});
    await C.setClearColour(window, 0, 0, 0, 1);
    if (modes[mode]) {
        await modes[mode](window);
    } else {
        log.error("unknown mode " + mode);
        quit();
    }
}
