/*
 * Tests the script module for assets by running JavaScript against it and comparing how the
 * returned promises settle. The fixture registers the module over a store, publishes it as a
 * global and offers two helpers: one starts a call, runs the pending work and reads the outcome as
 * text, the other catches what a call throws at once. The difference matters because unusable
 * arguments make the reading functions throw, while the mounting functions return a rejected
 * promise. Mounts change the store of the running test, so later calls in the same test see them.
 */
#include "assets/AssetsModule.h"

#include "AssetFixtureFiles.h"
#include "assets/Assets.h"
#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Vorel::Testing::ScratchDirectory;
using Vorel::Testing::writeFile;

// The full rejection texts that scripts see; the tests compare them exactly, so a change of
// wording in the module has to be repeated here.
const std::string mountRefusal =
    "mount expects a non-empty source string and an optional destination string";
const std::string mountAdjacentRefusal =
    "mountAdjacent expects a non-empty source string and an optional destination string";

// The module registered in a runtime whose engine lives on the test thread,
// over a store whose executable is <scratch>/bin/app and which has a content
// tree mounted at "/rom". Scripts reach the module as `Assets`; a second tree
// (<scratch>/bin/extra) waits to be mounted by scripts.
class AssetsModule : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    // The module must be registered before the script imports it by name. The import is copied to
    // the global object because the snippets evaluated later are separate pieces of code and do
    // not share the module's scope. The length 3 for bytes.bin is needed since its content begins
    // with a NUL.
    AssetsModule() {
        writeFile(scratch.path() / "content/index.js", "export default 1;");
        writeFile(scratch.path() / "content/ui/panel.js", "panel");
        writeFile(scratch.path() / "content/bytes.bin", std::string("\x00\x7f\xff", 3));
        writeFile(scratch.path() / "bin/extra/index.js", "extra");
        writeFile(scratch.path() / "bin/extra/new.txt", "new");
        EXPECT_TRUE(assets.mountPath(path("content"), "/rom", nullptr));
        Module::AssetsCommon::registerAssetModule(runtime, assets, "Tesk/Assets");
        runtime.context().eval("import * as Assets from 'Tesk/Assets'; globalThis.Assets = Assets;",
                               "<test>", JS_EVAL_TYPE_MODULE);
    }

    std::string path(const std::string& relative) const {
        return (scratch.path() / relative).string();
    }

    // Calls `call` (script code returning a promise), runs its work and
    // returns how the promise settled.
    std::string settle(const std::string& call) {
        // The order is essential: the promise is tracked first, the work then runs, and only
        // afterwards is there an outcome to read. The name 'call' is reused, so the outcome
        // describes the latest call.
        eval("track('call', " + call + ");");
        runUntilIdle();
        return outcome("call");
    }

    // What `call` throws at once, or "no exception".
    std::string thrownBy(const std::string& call) {
        // The value of the evaluated try statement is the result: the literal if the call returns,
        // the error text if it throws. A promise that rejects later still counts as "no
        // exception".
        return eval("try { " + call +
                    "; 'no exception'; } catch (e) { e.name + ': ' + e.message }");
    }

    ScratchDirectory scratch;
    // Only the path of the executable matters here; the fixture creates no such file. Its
    // directory, <scratch>/bin, is where adjacent mounts start.
    Vorel::Assets assets{(scratch.path() / "bin/app").string()};
};

// ---- reading and listing ----

TEST_F(AssetsModule, GetTextResolvesWithTheAssetsText) {
    EXPECT_EQ(settle("Assets.getText('/ROM/Index.js')"), "resolved:export default 1;");
}

TEST_F(AssetsModule, MissesResolveWithEmptyValues) {
    struct Case {
        const char* call;
        const char* outcome;
    };
    // Empty text and an empty array both print as nothing after "resolved:". An explicit undefined
    // counts as an argument, so it is a miss and not the TypeError for a call without arguments.
    for (const Case& miss : {Case{"Assets.getText('/rom/missing.js')", "resolved:"},
                             Case{"Assets.getText('relative/path')", "resolved:"},
                             Case{"Assets.getText(undefined)", "resolved:"},
                             Case{"Assets.getBinary('/rom/missing.bin')", "resolved:"},
                             Case{"Assets.readDir('/rom/index.js')", "resolved:"},
                             Case{"Assets.readDir('rom')", "resolved:"}}) {
        EXPECT_EQ(settle(miss.call), miss.outcome) << miss.call;
    }
}

TEST_F(AssetsModule, GetBinaryResolvesWithAnOrdinaryArrayOfBytes) {
    EXPECT_EQ(settle("Assets.getBinary('/rom/bytes.bin')"), "resolved:0,127,255");
    // The joined text alone would not tell a plain array from a typed array, hence this second
    // check. The last byte, 0xff, arrives as 255 and not as -1.
    EXPECT_TRUE(holds("Array.isArray(outcomes.call.value)"));
}

TEST_F(AssetsModule, ReadDirResolvesWithFullPathsInLookupOrder) {
    EXPECT_EQ(settle("Assets.readDir('/rom')"),
              "resolved:/rom/bytes.bin,/rom/index.js,/rom/ui/panel.js");
    EXPECT_TRUE(holds("Array.isArray(outcomes.call.value)"));
}

TEST_F(AssetsModule, PathFunctionsThrowAtOnceForUnusableArguments) {
    for (const char* function : {"getText", "getBinary", "readDir"}) {
        const std::string call = std::string("Assets.") + function;
        EXPECT_EQ(thrownBy(call + "()"), "TypeError: Expected at least 1 arguments but received 0")
            << function;
        // A symbol cannot be converted to a string. Searching backwards from position 0 tests for
        // the prefix only, so the rest of the message is left open.
        EXPECT_EQ(thrownBy(call + "(Symbol('x'))").rfind("TypeError: ", 0), 0u) << function;
    }
}

// ---- mounting ----

TEST_F(AssetsModule, RefusedMountArgumentsRejectTheReturnedPromise) {
    // The destination is optional only by being left out: an explicit undefined is refused. So are
    // a third argument and a String object, which is not a primitive string.
    for (const char* arguments : {"", "42", "''", "'dir', undefined", "'dir', ''",
                                  "'dir', '/rom', 'x'", "new String('dir')", "'dir', 7"}) {
        EXPECT_EQ(settle(std::string("Assets.mount(") + arguments + ")"),
                  "rejected:" + mountRefusal)
            << arguments;
    }
    EXPECT_EQ(settle("Assets.mountAdjacent(5)"), "rejected:" + mountAdjacentRefusal);
    EXPECT_EQ(settle("Assets.mountAdjacent()"), "rejected:" + mountAdjacentRefusal);
}

TEST_F(AssetsModule, MountWithoutDestinationMountsAtRomAndResolvesWithTrue) {
    EXPECT_EQ(settle("Assets.mount('" + path("bin/extra") + "')"), "resolved:true");
    EXPECT_TRUE(holds("outcomes.call.value === true"));
    // Both trees contain index.js and both are mounted at "/rom". The newer mount wins, so the
    // text changes from "export default 1;" to "extra".
    EXPECT_EQ(settle("Assets.getText('/rom/index.js')"), "resolved:extra");
}

TEST_F(AssetsModule, MountAtAGivenDestination) {
    EXPECT_EQ(settle("Assets.mount('" + path("bin/extra") + "', '/extra')"), "resolved:true");
    EXPECT_EQ(settle("Assets.getText('/extra/new.txt')"), "resolved:new");
    EXPECT_EQ(settle("Assets.getText('/rom/index.js')"), "resolved:export default 1;");
}

TEST_F(AssetsModule, MountAdjacentMountsBesideTheExecutable) {
    // "./extra" is taken relative to the executable's directory, which makes it
    // <scratch>/bin/extra.
    EXPECT_EQ(settle("Assets.mountAdjacent('./extra', '/beside')"), "resolved:true");
    EXPECT_EQ(settle("Assets.readDir('/beside')"), "resolved:/beside/index.js,/beside/new.txt");
}

TEST_F(AssetsModule, FailedMountsRejectWithTheStoresText) {
    struct Case {
        std::string call;
        std::string outcome;
    };
    // One failure for each reason: a destination without a leading slash, a source that does not
    // exist, and an adjacent path that climbs out with "..".
    for (const Case& failure :
         {Case{"Assets.mount('" + path("bin/extra") + "', 'rom')",
               "rejected:invalid mount destination"},
          Case{"Assets.mount('/no/such/dir')", "rejected:source does not exist"},
          Case{"Assets.mountAdjacent('../x')", "rejected:adjacent mount path must be relative and "
                                               "cannot contain parent traversal"}}) {
        EXPECT_EQ(settle(failure.call), failure.outcome) << failure.call;
    }
}

TEST_F(AssetsModule, WorkRunsInTheOrderOfTheCalls) {
    // Both calls are made before any work runs. new.txt exists only in the tree being mounted, so
    // the read can resolve with "new" only if the mount was carried out first.
    eval("track('mounted', Assets.mount('" + path("bin/extra") +
         "'));"
         "track('read', Assets.getText('/rom/new.txt'));");
    runUntilIdle();
    EXPECT_EQ(outcome("mounted"), "resolved:true");
    EXPECT_EQ(outcome("read"), "resolved:new");
}

} // namespace
