// Plugin: a window whose element shows a texture that a native module in C
// (pattern.c beside this script) painted through the host's render
// capability. The module is built by CMake and loaded with -n:
//   cmake --build build/release --target tesk_example_plugin
//   build/release/tesk -n build/release/examples/plugin -m examples/plugin
// Closing the window ends the script.
import * as log from "Vorel/Log";
import { quit } from "Vorel/Engine";
import { on } from "Vorel/Event";
import * as C from "Tesk/Compositor";
import * as UI from "Vorel/UserInterface";

const size = 256;

// Started, not awaited: the default export must settle within 10 s, and a
// busy machine may take longer than that to make windows.
export default function () {
    showPattern().catch((error) => {
        log.error(`plugin: ${error.message}`);
        quit();
    });
}

async function showPattern() {
    const { paintChecker } = await import("Module/pattern");
    const id = await C.createWindow({ role: "window", title: "Tesk plugin", size: { x: 320, y: 320 } });
    await C.setClearColour(id, 0x1e / 255, 0x1e / 255, 0x2e / 255, 1);
    log.info(`painted ${await paintChecker(id, "checker", size, 8)}`);
    const square = { min: { x: 0, y: 0 }, max: { x: size, y: size } };
    const root = await UI.createElement(id, { item: { aabb: { min: { x: 0, y: 0 }, max: { x: 320, y: 320 } },
                                                      width: 320, height: 320 },
        child: [{ item: { aabb: { min: { x: 32, y: 32 }, max: { x: 32 + size, y: 32 + size } },
                          width: size, height: size },
                  renderable: { type: "panel", texture: "checker", frame: { size: { x: size, y: size } },
                                aabb: square } }] });
    await UI.attachRoot(id, root);
    on("windowClosed", async (event) => {
        if (event.id !== id) return;
        await C.destroyWindow(id);
        log.info("window closed");
        quit();
    });
    log.info("plugin ready");
}
