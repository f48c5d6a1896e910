// Hello: logs at every level, reads assets, counts a few timer ticks and quits.
// Run it with scripts/demo; arguments given to the demo reach this function.
import * as log from "Vorel/Log";
import { getVersion, quit } from "Vorel/Engine";
import { on } from "Vorel/Event";
import { getText } from "Tesk/Assets";

const tickCount = 3;
const tickMs = 100;

export default async function (args) {
    const version = await getVersion();
    log.info(`Hello from Tesk, engine ${version.semver}`);
    if (args.length > 0) {
        log.info(`Arguments: ${args.join(" ")}`);
    }
    // From this directory, mounted at /rom, and from the executable's own archive.
    log.info((await getText("/rom/greeting.txt")).trim());
    log.debug((await getText("/rom/tesk/about.txt")).trim());

    on("ready", () => {
        let ticks = 0;
        const timer = setInterval(() => {
            ticks += 1;
            log.info(`tick ${ticks} of ${tickCount}`);
            if (ticks === tickCount) {
                clearInterval(timer);
                log.warn("Goodbye");
                quit();
            }
        }, tickMs);
    });
}
