/*
 * Tests how the runtime starts an entry module: it calls the default export with the arguments,
 * waits for the result within a time limit and reports failures as error rows. Cases provide files
 * at "/rom", set up the runtime and execute an entry, then compare the recorded rows, the error
 * rows and the global state left by the generated module. That state tells the endings apart:
 * success removes the arguments, while a rejection or a timeout keeps them. Most cases run on the
 * test thread; one starts the runtime on the script thread to cover the other way of waiting.
 */
#include "LoaderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Adds to the loader fixture a way to execute an entry on the calling thread and to read the state
// the bootstrap leaves behind. The limit appears a second time as "500 ms" in the expected text,
// so the two must change together.
class Bootstrap : public Vorel::Testing::LoaderFixture {
protected:
    // For the cases that wait it out; the evaluation of a small entry module
    // ends far sooner even on a loaded machine.
    static constexpr auto waitedOutLimit = 500ms;
    // What the person running the script reads: the limit and the way around it.
    static inline const std::string timedOutRow =
        "Bootstrap timed out waiting for async setup: the default export must settle within "
        "500 ms. Start slow work such as createWindow from it without awaiting it, or in "
        "on(\"ready\").";

    bool
    executeHere(const std::string& path, const std::vector<std::string>& args = {},
                std::chrono::milliseconds timeLimit = Vorel::Scripting::defaultBootstrapTimeLimit) {
        return runtime.executeModule(path, args, timeLimit);
    }

    // The state that the generated module leaves on the global object.
    std::string bootstrapGlobals() {
        // typeof is used because naming a removed global directly would throw a ReferenceError.
        // JSON.stringify keeps an empty error visible as a pair of quotes, so a clean success
        // reads undefined,true,false,"".
        return evalHere(
            "[typeof __vorel_bootstrap_args, __vorel_bootstrap_done, "
            "__vorel_bootstrap_failed, JSON.stringify(__vorel_bootstrap_error)].join()");
    }
};

TEST_F(Bootstrap, PlainDefaultResultSucceedsAndRemovesTheArguments) {
    // The export returns the plain number 7, which shows that a result need not be a promise. The
    // recorded row proves that the arguments arrive as one array, with "two words" unsplit.
    provideRom(
        {{"index.js", "export default (args) => { record(JSON.stringify(args)); return 7; };"}});
    setUpHere();

    EXPECT_TRUE(executeHere("/rom/index.js", {"one", "two words"}));

    EXPECT_TRUE(recorder.has(R"(["one","two words"])"));
    EXPECT_EQ(bootstrapGlobals(), R"(undefined,true,false,"")");
    EXPECT_TRUE(takeErrors().empty());
}

// The default export's promise waits for work of the main thread: the
// bootstrap drains it itself when it runs there, the start-up wait otherwise.
constexpr const char* entryWaitingForMainThreadWork = R"(
    import { getText } from 'Tesk/Assets';
    export default async () => { record(await getText('/rom/config.txt')); };)";

TEST_F(Bootstrap, ResultSettledByMainThreadWorkSucceedsOnTheMainThread) {
    provideRom({{"index.js", entryWaitingForMainThreadWork}, {"config.txt", "configured"}});
    setUpHere();

    EXPECT_TRUE(executeHere("/rom/index.js"));

    EXPECT_TRUE(recorder.has("configured"));
}

TEST_F(Bootstrap, ResultSettledByMainThreadWorkSucceedsOnTheScriptThread) {
    provideRom({{"index.js", entryWaitingForMainThreadWork}, {"config.txt", "configured"}});

    // Set-up and execution both happen inside the callback, on the thread that owns the runtime,
    // while the test's thread stays in start and serves the work that getText waits for.
    ASSERT_TRUE(start([this](Vorel::Scripting& owner) {
        setUpRuntime(owner);
        return owner.executeModule("/rom/index.js", {"arg"});
    }));

    EXPECT_TRUE(recorder.has("configured"));
    EXPECT_EQ(eval("[typeof __vorel_bootstrap_args, __vorel_bootstrap_done, "
                   "__vorel_bootstrap_failed].join()"),
              "undefined,true,false");
}

TEST_F(Bootstrap, EvaluationFailuresNameTheEntryAndPrintTheException) {
    struct Case {
        const char* file;
        const char* source; // nullptr: the file does not exist
        const char* printed;
    };
    // Covers the stages at which a start can fail: no usable default export, an exception in the
    // function or at top level, a syntax error, and an import or entry that cannot be loaded.
    // './nope' is resolved against the entry's directory, hence '/rom/nope' in the message.
    const std::vector<Case> cases = {
        {"index.js", "export const notDefault = 1;",
         "TypeError: /rom/index.js has no default export function"},
        {"not-callable.js", "export default 42;",
         "TypeError: /rom/not-callable.js has no default export function"},
        {"throws.js", "export default () => { throw new Error('sync failure'); };", "sync failure"},
        {"top-level.js", "throw new Error('top-level failure');", "top-level failure"},
        {"syntax.js", "export default (", "SyntaxError"},
        {"bad-import.js", "import x from './nope'; export default () => x;",
         "could not load module '/rom/nope'"},
        {"absent.js", nullptr, "could not load module '/rom/absent.js'"},
    };
    std::map<std::string, std::string> files;
    for (const Case& failing : cases) {
        // An entry without a source is left out of the tree, which is what makes absent.js fail to
        // load.
        if (failing.source) {
            files[failing.file] = failing.source;
        }
    }
    provideRom(files);
    setUpHere();

    for (const Case& failing : cases) {
        const std::string path = std::string("/rom/") + failing.file;
        EXPECT_FALSE(executeHere(path)) << path;
        const auto errors = takeErrors();
        // The headline is searched for rather than expected first, and the row after it must hold
        // the exception. The two assertions below keep headline[1] from reading past the end.
        const auto headline =
            std::find(errors.begin(), errors.end(), "Failed to execute '" + path + "'");
        ASSERT_NE(headline, errors.end()) << path;
        ASSERT_NE(headline + 1, errors.end()) << path << ": no exception printed";
        EXPECT_NE(headline[1].find(failing.printed), std::string::npos) << headline[1];
    }
}

TEST_F(Bootstrap, RejectionLogsTheReasonAndKeepsTheArguments) {
    struct Case {
        const char* file;
        const char* source;
        const char* logged;
        bool followedByStack;
    };
    // An error with an empty message is logged by its name, "Error", so the row never ends in
    // nothing. A rejected string has no stack, so its row must match exactly instead of only at
    // the start.
    const std::vector<Case> cases = {
        {"error.js", "export default async () => { throw new Error('boom'); };", "boom", true},
        {"empty-message.js", "export default () => Promise.reject(new Error(''));", "Error", true},
        {"string.js", "export default () => Promise.reject('x');", "x", false},
    };
    std::map<std::string, std::string> files;
    for (const Case& rejecting : cases) {
        files[rejecting.file] = rejecting.source;
    }
    provideRom(files);
    setUpHere();

    for (const Case& rejecting : cases) {
        EXPECT_FALSE(executeHere(std::string("/rom/") + rejecting.file)) << rejecting.file;
        const auto errors = takeErrors();
        ASSERT_EQ(errors.size(), 1u) << rejecting.file;
        const std::string expected = std::string("Bootstrap promise rejected: ") + rejecting.logged;
        if (rejecting.followedByStack) {
            EXPECT_TRUE(errors[0].starts_with(expected + "\n")) << errors[0];
            EXPECT_NE(errors[0].find(rejecting.file), std::string::npos) << errors[0];
        } else {
            EXPECT_EQ(errors[0], expected);
        }
        // A rejection counts as done and failed at once, and the arguments stay: typeof an array
        // is "object". The entries share one runtime, so each run must also work after the
        // previous rejection.
        EXPECT_EQ(evalHere("[typeof __vorel_bootstrap_args, __vorel_bootstrap_done, "
                           "__vorel_bootstrap_failed].join()"),
                  "object,true,true");
    }
}

// Timers only run in the script loop, so a result that waits for one never settles here.
TEST_F(Bootstrap, ResultWaitingForATimerTimesOut) {
    provideRom(
        {{"index.js", "export default () => new Promise((resolve) => setTimeout(resolve, 0));"}});
    setUpHere();

    EXPECT_FALSE(executeHere("/rom/index.js", {}, waitedOutLimit));

    EXPECT_EQ(takeErrors(), std::vector<std::string>{timedOutRow});
    // Both flags are still false and the error is empty, which sets a timeout apart from a
    // rejection: the promise is merely pending when the wait ends.
    EXPECT_EQ(bootstrapGlobals(), R"(object,false,false,"")");
}

// Script code that never returns cannot hold the start for ever, whether it
// runs in the evaluation or in a job of the wait for the result.
TEST_F(Bootstrap, EntryStuckInScriptCodeIsAbortedWhenItsTimeIsUp) {
    // The first entry loops inside the call of the default export. The second returns a promise
    // that never settles and loops in a queued job, so the wait has begun before the script gets
    // stuck.
    provideRom({{"evaluation.js", "export default () => { for (;;) {} };"},
                {"job.js", "export default () => {"
                           "  Promise.resolve().then(() => { for (;;) {} });"
                           "  return new Promise(() => {}); };"}});
    setUpHere();

    for (const char* entry : {"/rom/evaluation.js", "/rom/job.js"}) {
        EXPECT_FALSE(executeHere(entry, {}, waitedOutLimit)) << entry;
        const auto errors = takeErrors();
        ASSERT_FALSE(errors.empty()) << entry;
        // Only the last row is compared, since the aborted script may have printed rows of its own
        // before it.
        EXPECT_EQ(errors.back(), timedOutRow) << entry;
    }
    // Later script code is not aborted.
    EXPECT_EQ(evalHere("let n = 0; for (let i = 0; i < 100000; ++i) { n += i; } String(n)"),
              "4999950000");
}

// The entry's name is a string literal in the generated module: no name can
// end it early or break its line.
TEST_F(Bootstrap, EntryNamesWithQuotesBackslashesAndLineBreaksAreImportedAsNamed) {
    // The C++ escape stands for a single backslash in the file name. This entry is reached by its
    // absolute host path and not through the mount at "/rom".
    const std::string hostEntry = (scratch.path() / "host/back\\slash 'quoted'.js").string();
    Vorel::Testing::writeFile(hostEntry, "export default () => record('host entry');");
    provideRom({{"it's.js", "export default () => record('quote');"},
                {"a';globalThis.injected=1;'.js", "export default () => record('injection');"},
                {"line\nbreak.js", "export default () => record('line break');"}});
    setUpHere();

    for (const std::string& entry :
         {std::string("/rom/it's.js"), std::string("/rom/a';globalThis.injected=1;'.js"),
          std::string("/rom/line\nbreak.js"), hostEntry}) {
        EXPECT_TRUE(executeHere(entry)) << entry;
    }

    EXPECT_EQ(recorder.rows(),
              (std::vector<std::string>{"quote", "injection", "line break", "host entry"}));
    // If the quote in the second name ended the literal, the rest of that name would run as code
    // and set this global to 1.
    EXPECT_EQ(evalHere("typeof injected"), "undefined");
    EXPECT_TRUE(takeErrors().empty());
}

} // namespace
