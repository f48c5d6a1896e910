// The executable makes and destroys 40 windows of one role while a
// toplevel stays open, on the test compositor and on headless sway: after
// the first few, the compositor holds no more of the process's registries
// and about as many of its objects as before, and every window looks to
// the script as the first did (a new id, the same size and events) and
// shows its first frame.
#include "CompositorScriptRun.h"
#include "EnvironmentOverride.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

namespace {

constexpr int windows = 40;
constexpr int warmUp = 10;

struct ChurnCase {
    const char* name;
    // The createWindow options of the churned windows.
    const char* options;
    // The test compositor's selector of such a window.
    const char* selector;
    // Registries the driver's window-system code makes for each window
    // whose surface cannot be reused (a lock surface cannot take its role
    // again): one for the first swapchain of each new Vulkan surface.
    int registriesPerWindow = 0;
};

const ChurnCase churnCases[] = {
    {"Toplevel", "{role: 'window', title: 'Churn', appId: 'tesk-churn', size: {x: 160, y: 120}}",
     "app_id=tesk-churn"},
    {"Bar", "{role: 'bar', edge: 'top', namespace: 'tesk-churn'}", "namespace=tesk-churn"},
    {"Overlay", "{role: 'overlay', anchor: 'top-left', size: {x: 90, y: 70}, namespace: 'tesk-churn'}",
     "namespace=tesk-churn"},
    {"Background", "{role: 'background', namespace: 'tesk-churn'}", "namespace=tesk-churn"},
    {"Lock", "{role: 'lock'}", "role=lock", 1},
};

// The script makes the windows one after another, each destroyed once it
// is made; each window's id is checked, and where the compositor gives
// every window the same size (not a tiling one) its size and size events
// are compared with the first's. Where the test reads, it sets the lasting toplevel's title
// ("warm", "last", "done": marks in a protocol trace) and, where it pauses,
// waits for the test to widen that toplevel. The last window is orange.
std::string churnScript(const ChurnCase& churn, bool onTestCompositor) {
    std::ostringstream script;
    script << "import * as log from 'Vorel/Log';\n"
              "import { quit } from 'Vorel/Engine';\n"
              "import { on } from 'Vorel/Event';\n"
              "import * as C from 'Tesk/Compositor';\n"
              "const pauses = "
           << (onTestCompositor ? "true" : "false") << ", windows = " << windows << ", warmUp = " << warmUp
           << ";\nconst options = () => (" << churn.options << ");\n"
           << R"(const events = new Map();
on('windowResized', (e) => events.set(e.id, (events.get(e.id) || '') + e.width + 'x' + e.height + ';'));
let resumed = () => {};
let anchor = 0;
on('windowResized', (e) => { if (e.id === anchor && e.width > 200) resumed(); });
const resize = () => new Promise((resolve) => { resumed = resolve; });
const shape = (info) => pauses ? info.width + 'x' + info.height + ' ' + info.role : info.role;
let first = null, firstId = 0, lastId = 0, differences = 0;
const make = async (i) => {
  const id = await C.createWindow(options());
  const info = await C.getWindowInfo(id);
  if (first === null) { first = shape(info); firstId = id; }
  else if (id !== lastId + 1 || shape(info) !== first) { ++differences; log.info('window ' + i + ' differs: ' + id + ' ' + shape(info)); }
  lastId = id;
  return id;
};
const mark = async (title) => {
  await C.setTitle(anchor, title);
  log.info(title);
  if (pauses) await resize();
};
export default function () { start(); }
async function start() {
  anchor = await C.createWindow({role: 'window', title: 'Anchor', appId: 'tesk-anchor', size: {x: 200, y: 150}});
  log.info('anchor');
  for (let i = 0; i < windows; ++i) {
    const id = await make(i);
    if (i === windows - 1) {
      await C.setClearColour(id, 1, 0.5, 0, 1);
      await mark('last');
    }
    await C.destroyWindow(id);
    if ((i + 1) % 10 === 0) log.info('made ' + (i + 1) + '.');
    if (i === warmUp - 1) await mark('warm');
  }
  const same = !pauses || [...events.keys()].filter((w) => w !== anchor).every((w) => events.get(w) === events.get(firstId));
  log.info('differences ' + differences + (same ? ', same events' : ', other events'));
  await mark('done');
  quit();
}
)";
    return script.str();
}

// Waits for the script's rows of every ten windows up to `count` (each
// wait is bounded; the whole run may take minutes on a loaded machine).
bool windowsMade(CompositorScriptRun& run, int count) {
    for (int made = 10; made <= count; made += 10) {
        if (!run.waitForRow("made " + std::to_string(made) + ".")) {
            return false;
        }
    }
    return true;
}

struct ClientCounts {
    long registries = 0;
    long objects = 0;
};

// The count of the compositor for the lasting toplevel's client.
ClientCounts countedBy(TeskTest::CompositorControl& control) {
    const auto answer = control.run("client app_id=tesk-anchor");
    EXPECT_TRUE(answer.ok()) << answer.error();
    return {answer.integer("registries"), answer.integer("objects")};
}

// Lets the paused script go on: a size it waits for.
void resume(TeskTest::CompositorControl& control, int width) {
    control.run("configure app_id=tesk-anchor " + std::to_string(width) + " 150");
}

class WindowChurn : public ::testing::TestWithParam<ChurnCase> {};

TEST_P(WindowChurn, KeepsTheCompositorsCountsFlatOnTheTestCompositor) {
    const ChurnCase& churn = GetParam();
    CompositorScriptRun run(churnScript(churn, true));
    ASSERT_TRUE(run.waitForRow("anchor")) << run.finish().errors;
    auto& control = run.control();
    // Out of the way of the windows made.
    control.run("window app_id=tesk-anchor move 1000 500");
    ASSERT_TRUE(run.waitForRow("warm")) << run.finish().errors;
    const ClientCounts warm = countedBy(control);
    resume(control, 201);
    ASSERT_TRUE(windowsMade(run, windows - 10)) << run.finish().errors;
    ASSERT_TRUE(run.waitForRow("last")) << run.finish().errors;
    const auto last = control.run("window " + control.quote(churn.selector));
    const long x = last.integer("x") + last.integer("width") / 2;
    const long y = last.integer("y") + last.integer("height") / 2;
    EXPECT_TRUE(run.waitForPixel(static_cast<int>(x), static_cast<int>(y), 0xFF7F00, 2))
        << "the last window showed no first frame at " << x << "," << y;
    resume(control, 202);
    ASSERT_TRUE(run.waitForRow("done")) << run.finish().errors;
    const ClientCounts done = countedBy(control);
    resume(control, 203);
    const TeskProcess::Outcome outcome = run.finish();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    const long remade = windows - warmUp;
    EXPECT_LE(done.registries - warm.registries, churn.registriesPerWindow * remade);
    // A frame callback may be in flight at either reading.
    EXPECT_LE(done.objects - warm.objects, 2L * churn.registriesPerWindow * remade + 2)
        << warm.objects << " objects after " << warmUp << " windows, " << done.objects
        << " after " << windows;
    EXPECT_NE(outcome.output.find("differences 0, same events"), std::string::npos)
        << outcome.output;
}

// What the process's protocol trace (WAYLAND_DEBUG) says up to the first
// line holding `mark`: the registries it made, and the objects it made
// that the compositor has not said it destroyed.
ClientCounts tracedUpTo(const std::string& trace, const std::string& mark) {
    ClientCounts counts;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line) && line.find(mark) == std::string::npos;) {
        const bool request = line.find(" -> ") != std::string::npos;
        if (request && line.find("wl_display@1.get_registry(") != std::string::npos) {
            ++counts.registries;
        }
        if (request && line.find("new id ") != std::string::npos) {
            ++counts.objects;
        }
        if (!request && line.find("wl_display@1.delete_id(") != std::string::npos) {
            --counts.objects;
        }
    }
    return counts;
}

TEST_P(WindowChurn, KeepsTheCountsFlatOnSway) {
    const ChurnCase& churn = GetParam();
    if (churn.registriesPerWindow > 0) {
        GTEST_SKIP() << "sway 1.7 offers no session lock";
    }
    TeskTest::CompositorOptions sway;
    sway.kind = TeskTest::CompositorKind::Sway;
    const EnvironmentOverride trace("WAYLAND_DEBUG", "client");
    // Mesa's device-selection layer opens a connection of its own each time
    // the GPUs are listed and closes it again: not the connection counted.
    const EnvironmentOverride ownConnectionOnly("NODEVICE_SELECT", "1");
    CompositorScriptRun run(churnScript(churn, false), sway);
    EXPECT_TRUE(windowsMade(run, windows));
    const TeskProcess::Outcome outcome = run.finish();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    const ClientCounts warm = tracedUpTo(outcome.errors, "set_title(\"warm\")");
    const ClientCounts done = tracedUpTo(outcome.errors, "set_title(\"done\")");
    EXPECT_GT(warm.registries, 0) << "no trace";
    EXPECT_EQ(done.registries, warm.registries);
    EXPECT_LE(done.objects - warm.objects, 12)
        << warm.objects << " objects after " << warmUp << " windows, " << done.objects
        << " after " << windows;
    EXPECT_NE(outcome.output.find("differences 0, same events"), std::string::npos)
        << outcome.output;
}

void PrintTo(const ChurnCase& churn, std::ostream* out) {
    *out << churn.name;
}

INSTANTIATE_TEST_SUITE_P(Roles, WindowChurn, ::testing::ValuesIn(churnCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
