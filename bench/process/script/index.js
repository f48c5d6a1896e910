// Run by tesk_process_bench inside the real executable; the first script
// argument names what to do ("compositor-calls" measures sessionLockState
// of "Tesk/Compositor": the module's call pattern with a main-thread step
// and no converter, as most of its functions have). Results are logged as rows starting with "bench ",
// which the driver reads from standard output.
import { getRunState, getTime, quit } from "Vorel/Engine";
import { on } from "Vorel/Event";
import * as log from "Vorel/Log";
import { sessionLockState } from "Tesk/Compositor";

const batchCalls = 10000;
const warmBatches = 20;
const sequentialCalls = 5000;
const timerMs = 1000;

function percentile(sorted, fraction) {
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

// Calls per second of one burst of calls awaited together.
async function burstRate(call) {
    const start = await getTime();
    await Promise.all(Array.from({ length: batchCalls }, () => call()));
    const end = await getTime();
    return batchCalls / (end - start);
}

async function logRates(call) {
    const first = await burstRate(call);
    const warm = [];
    for (let i = 0; i < warmBatches; i++) {
        warm.push(await burstRate(call));
    }
    warm.sort((a, b) => a - b);
    log.info(`bench calls/s first-burst=${first.toFixed(0)} median=${percentile(warm, 0.5).toFixed(0)}` +
             ` worst=${warm[0].toFixed(0)} best=${warm[warm.length - 1].toFixed(0)}` +
             ` calls=${(warmBatches + 1) * batchCalls}`);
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

// Each sample spans one compositor call between two clock reads: its own
// round trip and one of the clock's.
async function compositorTripsMicros() {
    const trips = [];
    for (let i = 0; i < sequentialCalls; i++) {
        const before = await getTime();
        await sessionLockState();
        const after = await getTime();
        trips.push((after - before) * 1e6);
    }
    return trips.sort((a, b) => a - b);
}

async function measureCalls() {
    await logRates(getRunState);
    const trips = await roundTripsMicros();
    log.info(`bench round-trip-us p50=${percentile(trips, 0.5).toFixed(1)}` +
             ` p99=${percentile(trips, 0.99).toFixed(1)}`);
    quit();
}

// The compositor call's round trip is what its samples take beyond the
// clock's own round trip.
async function measureCompositorCalls() {
    await logRates(sessionLockState);
    const clock = percentile(await roundTripsMicros(), 0.5);
    const trips = await compositorTripsMicros();
    log.info(`bench round-trip-us p50=${(percentile(trips, 0.5) - clock).toFixed(1)}` +
             ` p99=${(percentile(trips, 0.99) - clock).toFixed(1)} clock-p50=${clock.toFixed(1)}`);
    quit();
}

const modes = {
    calls: measureCalls,
    "compositor-calls": measureCompositorCalls,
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
