/*
 * Runs the executable once for each entry of a table and compares how it ends and what it prints.
 * An entry gives script files, arguments, standard input and perhaps a signal; the test puts the
 * path of the files' directory into the arguments, starts the process, sends the signal once the
 * awaited text is out and waits for the end. Then it checks the exit code, the log rows and parts
 * of both streams. The strings and lists that the table uses are initialised in the order written,
 * so they have to stay above it.
 */
#include "AssetDirectory.h"
#include "LogRows.h"
#include "TeskProcess.h"
#include "app/Version.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// A signal sent once standard output holds a text.
struct SignalStep {
    // A signal number as in signal.h, for example SIGINT.
    int number;
    // Choose a text that only the finished row holds: "] ready\n" starts at the end of the level
    // column and includes the line end, so half a row does not set the signal off.
    std::string afterOutput;
};

// One run of the executable and what it must leave behind. The table fills the members by
// position, so a new member belongs at the end and needs a default if the present entries are to
// stay as they are. An entry may stop at the exit code; one that closes descriptors has to write
// out both texts before them.
struct ProcessCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    std::string name;
    AssetDirectory::Files files;
    // "{assets}" stands for the directory holding the files.
    std::vector<std::string> arguments;
    // Given to the process as its standard input. Each console line carries its own line end, as
    // in "globalThis.fromConsole(41)\n", which leads to the row "[ info ] console 42".
    std::string input;
    // Without a value the process has to end by itself, through quit(), a run state or an error.
    std::optional<SignalStep> signal;
    // The complete list of rows expected, in order and without their times. An empty list means
    // that no row at all may appear, as for "--version", whose one line has no time.
    Rows rows;
    int exitCode;
    // A part of standard output that is not a log row, such as the usage text of "-h"; rows belong
    // in the list above.
    std::string outputHolds = "";
    // A part of standard error. It is searched for, not compared whole, so an entry can name just
    // the stable beginning of a message, as "Invalid --verbose value: " does.
    std::string errorsHold = "";
    // Standard descriptors the process starts without.
    std::vector<int> closedDescriptors = {};
};

// Imports shared by the scripts below.
const std::string modules = "import * as log from 'Vorel/Log';"
                            "import { quit, setRunState } from 'Vorel/Engine';"
                            "import { on } from 'Vorel/Event';"
                            "import { getText, mount } from 'Tesk/Assets';\n";

// Puts the shared imports in front of the body, so a body can use log, quit, on and getText at
// once. A body may open with imports of its own, as the one for './lib/word.js' does, but must not
// declare a shared name again: that is a syntax error in a module.
std::string script(const std::string& body) {
    return modules + body;
}

// JSON keeps the bounds between arguments visible: "two three" is logged as one quoted element,
// and no arguments at all as []. A plain join would hide both.
const std::string logArguments =
    script("export default function (args) { log.info(JSON.stringify(args)); quit(); }");
// Never quits, so an entry that uses it needs a signal to end the process. The row it logs tells
// the test when to send that signal.
const std::string logReady =
    script("export default function () { on('ready', () => log.info('ready')); }");
// Each main-thread call wakes the main loop once; none of the wakes may go astray.
const std::string manyCallsThenQuit =
    script("export default function () {"
           "  on('ready', async () => {"
           "    for (let i = 0; i < 1000; ++i) { await getText('/rom/index.js'); }"
           "    log.info('done'); quit(); }); }");
// Quits only inside the timer's callback, after the default export has returned. The exit code
// alone therefore shows that the timer fired, which is what the entry with all three standard
// descriptors closed depends on, since it has no output to compare.
const std::string timerLogsAndQuits =
    script("export default function () {"
           "  setTimeout((a) => { log.info('fired ' + a); quit(); }, 20, 'x'); }");
// The placeholder stays in the list until the test runs, because the directory does not exist
// while the table is being built.
const std::vector<std::string> mountAssets = {"-m", "{assets}"};
// Description lists that claim far more elements than they hold, each given
// to the call that reads it; no window is needed to be refused.
const std::string hugeLists = script(
    "import * as UI from 'Vorel/UserInterface';"
    "const huge = 2 ** 32 - 1;"
    "const calls = ["
    "  () => UI.createElement(1, {child: new Array(1e7)}),"
    "  () => UI.createElement(1, {child: new Array(huge)}),"
    "  () => UI.setGeometry(1, 1, {vertex: new Array(9 * 4e6)}),"
    "  () => UI.setGeometry(1, 1, {vertex: new Array(huge)}),"
    "  () => UI.setGeometry(1, 1, {vertex: [{}], indices: new Array(huge)}),"
    "  () => UI.createElement(1, {renderable: {type: 'sprite', frames: new Array(huge)}}),"
    "  () => UI.createElement(1, {renderable: {type: 'particles', frames: new Array(huge)}}),"
    "  () => UI.createElement(1, {renderable: {type: 'polyline', points: new Array(huge)}}),"
    "  () => UI.addAnimation(1, 1, new Array(huge)),"
    "];"
    "export default function () { callAll(); }"
    "async function callAll() {"
    "  for (const call of calls) {"
    "    try { await call(); log.info('accepted'); } catch (e) { log.info(e.message); }"
    "  }"
    "  quit(); }");

// Adds the mount option behind the given arguments: {"-i", "main.js"} becomes {"-i", "main.js",
// "-m", "{assets}"}. An entry about arguments that follow the mount option, such as the one with
// "--", has to write its whole list out.
std::vector<std::string> withAssets(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), mountAssets.begin(), mountAssets.end());
    return arguments;
}

// Imports a test plugin from the -n directory and logs what it exports, or
// the import's error.
std::string importPlugin(const std::string& module) {
    // Both outcomes of the import log one row and then reach quit, so a failed import ends the
    // process too instead of leaving it running. The error's message is cut at its first colon,
    // which keeps any detail after it out of the expected row. For "counter" the row is "counter 1
    // 1 2": the name, a space and the capabilities.
    return script("export default function () { on('ready', () => {"
                  "  import('Module/" +
                  module +
                  "')"
                  "    .then(m => log.info(m.name + ' ' + m.capabilities),"
                  "          e => log.info(e.name + ': ' + e.message.split(':')[0]))"
                  "    .then(quit); }); }");
}
// The plugin directory is fixed when the test is built, so it can also stand in the expected rows;
// only the asset directory is filled in later.
const std::vector<std::string> pluginsAndAssets = {"-n", TESK_TEST_PLUGIN_DIR, "-m", "{assets}"};

// Exit code 128 is expected where the entry file cannot be loaded or its default export rejects,
// unless an interrupt caused the rejection: the bootstrap stuck after a restart logs the rejected
// promise and still ends with 0. In the restart entries the first run finds no marker text, mounts
// the folder passed as args[0] and sets run state 7; the second run then reads "second run" from
// that folder. A script that restarts needs such a change between its runs, or it would restart
// for ever.
const ProcessCase cases[] = {
    {"NativeModuleFindsEveryCapabilityTable",
     {{"index.js", importPlugin("counter")}},
     pluginsAndAssets,
     "",
     std::nullopt,
     {"[ debug ] Loaded Vorel native module: " TESK_TEST_PLUGIN_DIR "/libvr-counter.so",
      "[ info ] counter 1 1 2"},
     0},
    {"NativeModuleWithoutEntryPointFailsTheImport",
     {{"index.js", importPlugin("noentry")}},
     pluginsAndAssets,
     "",
     std::nullopt,
     {"[ info ] ReferenceError: Native module " TESK_TEST_PLUGIN_DIR "/libvr-noentry.so has no "
      "Vorel entry point"},
     0},
    {"LogsEveryLevelAndQuitsFromTheDefaultExport",
     {{"index.js", script("export default function () {"
                          "  log.debug('d'); log.info('i'); log.warn('w'); log.error('e');"
                          "  quit(); }")}},
     mountAssets,
     "",
     std::nullopt,
     {"[ debug ] d", "[ info ] i", "[ warn ] w", "[ error ] e"},
     0},
    {"HugeSparseListsAreRefusedAtOnce",
     {{"index.js", hugeLists}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] createElement: description has more than 100000 elements",
      "[ info ] createElement: description has more than 100000 elements",
      "[ info ] mesh has more than 65536 vertices", "[ info ] mesh has more than 65536 vertices",
      "[ info ] mesh has more than 1048576 indices", "[ info ] sprite has more than 65536 frames",
      "[ info ] particles have more than 65536 frames",
      "[ info ] polyline has more than 32768 points",
      "[ info ] animation has more than 65536 keys"},
     0},
    {"QuitsFromTheReadyEvent",
     {{"index.js", script("export default function () {"
                          "  on('ready', () => { log.info('ready'); quit(); }); }")}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] ready"},
     0},
    {"TimerFiresWithItsArgument",
     {{"index.js", timerLogsAndQuits}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] fired x"},
     0},
    {"MainLoopWakesWithoutStandardInput",
     {{"index.js", manyCallsThenQuit}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] done"},
     0,
     "",
     "",
     {STDIN_FILENO}},
    {"InterruptEndsTheProcessWithoutStandardInput",
     {{"index.js", logReady}},
     mountAssets,
     "",
     SignalStep{SIGINT, "] ready\n"},
     {"[ info ] ready"},
     0,
     "",
     "",
     {STDIN_FILENO}},
    {"TimerQuitsWithoutAnyStandardDescriptor",
     {{"index.js", timerLogsAndQuits}},
     mountAssets,
     "",
     std::nullopt,
     {},
     0,
     "",
     "",
     {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
    {"ReadsAnAssetOfTheMountedDirectory",
     {{"index.js", script("export default async function () {"
                          "  log.info(await getText('/rom/data.txt')); quit(); }")},
      {"data.txt", "from the directory"}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] from the directory"},
     0},
    {"ReadsAnAssetOfTheBuiltInArchive",
     {{"index.js", script("export default async function () {"
                          "  log.info((await getText('/rom/tesk/about.txt')).trim()); quit(); }")}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] Tesk: a scriptable, GPU-rendered runtime for Linux desktop surfaces."},
     0},
    {"MountedDirectoryShadowsTheBuiltInArchive",
     {{"index.js", script("export default async function () {"
                          "  log.info(await getText('/rom/tesk/about.txt')); quit(); }")},
      {"tesk/about.txt", "shadowed"}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] shadowed"},
     0},
    {"ImportsAModuleBesideTheEntryFile",
     {{"index.js", script("import { word } from './lib/word.js';"
                          "export default function () { log.info(word); quit(); }")},
      {"lib/word.js", "export const word = 'imported';"}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] imported"},
     0},
    {"RunStateQuitEndsTheProcess",
     {{"index.js", script("export default function () {"
                          "  on('ready', () => { log.info('stopping'); setRunState(6); }); }")}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] stopping"},
     0},
    {"RunStateRestartRunsTheScriptsAgain",
     {{"index.js", script("export default function (args) {"
                          "  on('ready', async () => {"
                          "    const marker = await getText('/rom/marker.txt');"
                          "    if (marker === '') {"
                          "      log.info('first ready'); await mount(args[0]); setRunState(7);"
                          "    } else {"
                          "      log.info('ready again: ' + marker); quit();"
                          "    } }); }")},
      {"second/marker.txt", "second run"}},
     withAssets({"{assets}/second"}),
     "",
     std::nullopt,
     {"[ info ] first ready", "[ info ] ready again: second run"},
     0},
    {"RejectingDefaultExportEndsWith128AfterItsRows",
     {{"index.js", script("export default async function () {"
                          "  log.info('before'); throw new Error('nope'); }")}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] before", "[ error ] Bootstrap promise rejected: nope"},
     128},
    {"MissingEntryFileEndsWith128",
     {{"other.js", ""}},
     mountAssets,
     "",
     std::nullopt,
     {"[ error ] Module /rom/index.js does not exist.",
      "[ error ] Failed to execute '/rom/index.js'",
      "[ error ] ReferenceError: could not load module '/rom/index.js'"},
     128},
    {"MissingMountSourceSaysWhatToGive",
     {},
     {"-m", "/no/such/tesk-scripts"},
     "",
     std::nullopt,
     {"[ error ] -m /no/such/tesk-scripts: no such file or folder; give -m the folder (or ZIP "
      "archive) that holds the script's index.js.",
      "[ error ] Module /rom/index.js does not exist.",
      "[ error ] Failed to execute '/rom/index.js'",
      "[ error ] ReferenceError: could not load module '/rom/index.js'"},
     128},
    {"WithoutAMountTheRowsNameTheOption",
     {},
     {},
     "",
     std::nullopt,
     {"[ error ] No script: give -m the folder (or ZIP archive) that holds the script's "
      "index.js, as in tesk -m path/to/folder.",
      "[ error ] Module /rom/index.js does not exist.",
      "[ error ] Failed to execute '/rom/index.js'",
      "[ error ] ReferenceError: could not load module '/rom/index.js'"},
     128},
    {"SyntaxErrorOfAnImportedModuleIsPrintedOnce",
     {{"index.js", script("import { word } from './lib/word.js';"
                          "export default function () { log.info(word); }")},
      {"lib/word.js", "export const word = ;"}},
     mountAssets,
     "",
     std::nullopt,
     {"[ error ] Failed to execute '/rom/index.js'",
      "[ error ] SyntaxError: unexpected token in expression: ';'", "[ error ] JavaScript stack:"},
     128},
    {"EntryWithoutADefaultExportIsNamedWithWhatItLacks",
     {{"index.js", script("export function main() { quit(); }")}},
     mountAssets,
     "",
     std::nullopt,
     {"[ error ] Failed to execute '/rom/index.js'",
      "[ error ] TypeError: /rom/index.js has no default export function",
      "[ error ] JavaScript stack:"},
     128},
    {"ConsoleLineIsEvaluated",
     {{"index.js", script("export default function () {"
                          "  globalThis.fromConsole = (n) => {"
                          "    log.info('console ' + String(n + 1)); quit(); }; }")}},
     mountAssets,
     "globalThis.fromConsole(41)\n",
     std::nullopt,
     {"[ info ] console 42"},
     0},
    {"ConsoleLineThatThrowsIsReportedAndTheNextOneRuns",
     {{"index.js", script("export default function () {"
                          "  globalThis.done = () => { log.info('done'); quit(); }; }")}},
     mountAssets,
     "throw new Error('bad line')\nglobalThis.done()\n",
     std::nullopt,
     {"[ error ] Error: bad line", "[ error ] JavaScript stack:", "[ info ] done"},
     0},
    {"InterruptEndsTheProcessNormally",
     {{"index.js", logReady}},
     mountAssets,
     "",
     SignalStep{SIGINT, "] ready\n"},
     {"[ info ] ready"},
     0},
    {"InterruptEndsAScriptStuckInALoop",
     {{"index.js", script("export default function () {"
                          "  on('ready', () => {"
                          "    log.info('ready'); setTimeout(() => { for (;;) {} }, 0); }); }")}},
     mountAssets,
     "",
     SignalStep{SIGINT, "] ready\n"},
     {"[ info ] ready", "[ error ] InternalError: interrupted", "[ error ] JavaScript stack:"},
     0},
    {"InterruptEndsABootstrapStuckAfterARestart",
     {{"index.js", script("export default async function (args) {"
                          "  if (await getText('/rom/marker.txt') === '') {"
                          "    on('ready', async () => {"
                          "      log.info('first run'); await mount(args[0]); setRunState(7); });"
                          "  } else {"
                          "    log.info('stuck'); for (;;) {}"
                          "  } }")},
      {"second/marker.txt", "second run"}},
     withAssets({"{assets}/second"}),
     "",
     SignalStep{SIGINT, "] stuck\n"},
     {"[ info ] first run", "[ info ] stuck", "[ error ] Bootstrap promise rejected: interrupted"},
     0},
    {"VersionAloneOnlyPrintsTheVersionLine", {}, {"--version"}, "", std::nullopt, {}, 0},
    {"VersionWithOtherArgumentsIsAScriptArgument",
     {{"index.js", logArguments}},
     withAssets({"--version"}),
     "",
     std::nullopt,
     {"[ info ] [\"--version\"]"},
     0},
    {"ScriptArgumentsReachTheDefaultExportInOrder",
     {{"index.js", logArguments}},
     withAssets({"one", "two three", "--unknown"}),
     "",
     std::nullopt,
     {"[ info ] [\"one\",\"two three\",\"--unknown\"]"},
     0},
    {"ArgumentsAfterADoubleDashAreNotMountSources",
     {{"index.js", logArguments}},
     {"-m", "{assets}", "--", "one", "two"},
     "",
     std::nullopt,
     {"[ info ] [\"one\",\"two\"]"},
     0},
    {"WithoutScriptArgumentsTheListIsEmpty",
     {{"index.js", logArguments}},
     mountAssets,
     "",
     std::nullopt,
     {"[ info ] []"},
     0},
    {"OtherBootstrapFile",
     {{"index.js", script("export default function () { log.info('index'); quit(); }")},
      {"main.js", script("export default function () { log.info('main'); quit(); }")}},
     withAssets({"-i", "main.js"}),
     "",
     std::nullopt,
     {"[ info ] main"},
     0},
    {"RejectedVerboseValueEndsWith1",
     {},
     {"--verbose", "bogus"},
     "",
     std::nullopt,
     {},
     1,
     "",
     "Invalid --verbose value: "},
    {"HelpEndsWith0", {}, {"-h"}, "", std::nullopt, {}, 0, "Usage: [OPTIONS]"},
    {"ParseErrorEndsWithTheParsersCode",
     {},
     {"-i"},
     "",
     std::nullopt,
     {},
     static_cast<int>(CLI::ExitCodes::ArgumentMismatch),
     "",
     "-i: 1 required TEXT missing"},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ProcessCase& c, std::ostream* out) {
    *out << c.name;
}

// Has no state of its own; it only ties the test below to the type of its parameter.
class ProcessCases : public ::testing::TestWithParam<ProcessCase> {};

// Takes the list by value, so the entry's own arguments keep their placeholder. With the directory
// at /tmp/a, "{assets}/second" becomes "/tmp/a/second".
std::vector<std::string> substitute(std::vector<std::string> arguments, const std::string& assets) {
    for (auto& argument : arguments) {
        // Replaces the first placeholder of an argument only; an argument without one, such as
        // "-m", passes through unchanged.
        if (const auto at = argument.find("{assets}"); at != std::string::npos) {
            argument.replace(at, std::string_view("{assets}").size(), assets);
        }
    }
    return arguments;
}

TEST_P(ProcessCases, ExitCodeAndLogRows) {
    const ProcessCase& c = GetParam();
    // Declared before the process and so destroyed after it: the files outlast the process object
    // that was given their path.
    const AssetDirectory assets(c.files);
    TeskProcess process(TESK_EXECUTABLE, substitute(c.arguments, assets.path().string()), c.input,
                        c.closedDescriptors);
    // The wait has to come first. A signal sent straight after the start could arrive before the
    // script has logged its row, and the rows compared below would then differ from run to run.
    if (c.signal) {
        ASSERT_TRUE(process.waitForOutput(c.signal->afterOutput));
        process.sendSignal(c.signal->number);
    }
    const auto outcome = process.finish();
    // Stops here for a killed process and prints both streams, since its exit code and rows would
    // say nothing about the case.
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;

    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.output << outcome.errors;
    // A process started without standard output has nowhere to print its version line, so that
    // check is left out; the rows are still compared, with an empty list expected.
    const bool outputClosed = std::ranges::count(c.closedDescriptors, STDOUT_FILENO) > 0;
    if (!outputClosed) {
        // Searching backwards from position 0 can match only at the very start, so this demands
        // that the version line comes before everything else, for "-h" and rejected options as
        // well.
        EXPECT_EQ(outcome.output.rfind(Tesk::Version::versionLine() + "\n", 0), 0u)
            << outcome.output;
    }
    // An extra, missing or repeated row fails the case, debug rows included. Continuation lines
    // have no time and are not compared, which is why the syntax error's entry ends with "[ error
    // ] JavaScript stack:" and lists nothing of the stack itself.
    EXPECT_EQ(logRowsOf(outcome.output), c.rows) << outcome.output;
    // An empty text is found at position 0 of any output, so this check and the next one bind only
    // the entries that name a text.
    EXPECT_NE(outcome.output.find(c.outputHolds), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.errors.find(c.errorsHold), std::string::npos) << outcome.errors;
}

// Names each test after its entry instead of its index, for example
// Tesk/ProcessCases.ExitCodeAndLogRows/HelpEndsWith0, so a filter still finds it when entries are
// added or moved.
INSTANTIATE_TEST_SUITE_P(Tesk, ProcessCases, ::testing::ValuesIn(cases),
                         [](const auto& info) { return info.param.name; });

} // namespace
