/*
 * Checks how the names in script imports turn into modules, from assets, from the native module
 * host or from bytecode. `importFromRom` evaluates a small importer module that leaves its result
 * in a global, and returns that text or the error thrown. Files have to be provided before the
 * import that needs them. `takeErrors` empties the log on each call, so the rows it returns belong
 * to the imports made since the last one. A derived fixture replaces the loader with one that
 * accepts compiled modules as well.
 */
#include "scripting/ModuleLoader.h"

#include "LoaderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vorel::Testing::takeExceptionText;

// Every importer is a module in "/rom", so relative names resolve there.
class ModuleLoader : public Vorel::Testing::LoaderFixture {
protected:
    // The base part is complete at this point, so the runtime, the store and the mock host that
    // set-up relies on exist already.
    ModuleLoader() { setUpHere(); }

    // What `specifier` exports, as text: its default export, else the names
    // it exports; or what the import throws.
    std::string importFromRom(const std::string& specifier) {
        // Relative names resolve against this one: from "/rom/importer1.js", "./nope" becomes
        // "/rom/nope". The counter gives each importer a name of its own.
        const std::string importer = "/rom/importer" + std::to_string(++importers) + ".js";
        try {
            // A namespace import also works for a module without a default export, where importing
            // the default by name would be a syntax error. Names inside a module are not visible
            // outside, so the result goes to `globalThis`, where `evalHere` can read it.
            runtime.context().eval(
                "import * as ns from '" + specifier +
                    "'; globalThis.imported = 'default' in ns ? String(ns.default) "
                    ": 'exports: ' + Object.keys(ns).join();",
                importer.c_str(), JS_EVAL_TYPE_MODULE);
        } catch (const qjs::exception& thrown) {
            return "throws " + takeExceptionText(thrown.context());
        }
        return evalHere("imported");
    }

    // A directory on the host search list, for names that are not virtual paths.
    void provideHostSearchDirectory(const std::vector<std::pair<std::string, std::string>>& files) {
        const auto directory = scratch.path() / "host";
        for (const auto& [relative, content] : files) {
            Vorel::Testing::writeFile(directory / relative, content);
        }
        // The list form of mounting also sets the search list, which is how a name without a
        // leading slash, such as "module/foo", finds its file.
        assets.mount({directory.string()}, "/host");
    }

    int importers = 0;
};

TEST_F(ModuleLoader, ResolvesImportedNamesToAssets) {
    // A module exports its own file name, so the outcome of an import tells which file was chosen.
    provideRom({
        {"util.js", "export default 'util.js';"},
        {"lib/x.js", "export default 'lib/x.js';"},
        {"lib/chain.js", "import y from './y'; export default 'chain and ' + y;"},
        {"lib/y.js", "export default 'lib/y.js';"},
        {"lib.v2/util.js", "export default 'lib.v2/util.js';"},
        {"data.js", "export default 'data.js';"},
        {"data.json", "export default 'data.json';"},
        {"other.json", "export default 'other.json';"},
        {"lib.js", "export default 'lib.js';"},
        {"lib.mjs", "export default 'lib.mjs';"},
        {"pkg.json", "export default 'pkg.json';"},
        {"solo.mjs", "export default 'solo.mjs';"},
        {"empty.js", ""},
    });
    struct Case {
        const char* specifier;
        const char* outcome;
    };
    // The extension of the last segment is dropped, then ".js" is tried before ".json". So
    // "./data.json" loads data.js because both exist, "./other.json" finds only the JSON file, and
    // "./lib.mjs" loads lib.js even though lib.mjs is there. "./empty" succeeds with no exports,
    // which leaves the list after "exports: " blank.
    for (const Case& resolved : {
             Case{"./util", "util.js"},
             Case{"./lib/x.js", "lib/x.js"},
             Case{"./lib/chain", "chain and lib/y.js"},
             // Only the last segment carries an extension.
             Case{"./lib.v2/util", "lib.v2/util.js"},
             Case{"./data.json", "data.js"},
             Case{"./other.json", "other.json"},
             Case{"./lib.mjs", "lib.js"},
             Case{"./pkg.mjs", "pkg.json"},
             Case{"./empty", "exports: "},
             Case{"/rom/UTIL.JS", "util.js"},
         }) {
        EXPECT_EQ(importFromRom(resolved.specifier), resolved.outcome) << resolved.specifier;
    }
    // A ".js" name that is missing before ".json" is found is not an error and leaves nothing in
    // the log.
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(ModuleLoader, MissingModulesAreLoggedAndFailTheImport) {
    provideRom(
        {{"solo.mjs", "export default 'solo.mjs';"}, {"lib.js", "export default 'lib.js';"}});
    struct Case {
        const char* specifier;
        const char* name;
    };
    // solo.mjs exists but ".mjs" is not among the extensions tried. For "./lib.v2/util", cutting
    // the whole path at its last dot would leave "/rom/lib" and wrongly load lib.js, so the dot in
    // the directory name must not count.
    for (const Case& missing : {Case{"./nope", "/rom/nope"}, Case{"./solo.mjs", "/rom/solo.mjs"},
                                Case{"./lib.v2/util", "/rom/lib.v2/util"}}) {
        EXPECT_EQ(importFromRom(missing.specifier),
                  std::string("throws ReferenceError: could not load module '") + missing.name +
                      "'");
        // There is one row for each failed import, not one for each extension tried, and it gives
        // the resolved name with the extension that was asked for.
        EXPECT_EQ(takeErrors(), std::vector<std::string>{std::string("Module ") + missing.name +
                                                         " does not exist."});
    }
}

TEST_F(ModuleLoader, ImportsFailWithTheCompileErrorAfterItIsPrinted) {
    // JSON assets are compiled as module code. The leading brace opens a block there, in which
    // "member": 1 is a syntax error, so a plain JSON object cannot be imported.
    provideRom({{"object.json", R"({"member": 1})"},
                {"syntax.js", "export default ("},
                {"nested.js", "import broken from './syntax'; export default broken;"}});

    for (const char* specifier : {"./object.json", "./syntax", "./nested"}) {
        EXPECT_TRUE(importFromRom(specifier).starts_with("throws SyntaxError: ")) << specifier;
        const auto errors = takeErrors();
        // Fatal, because the next line reads the first row.
        ASSERT_FALSE(errors.empty()) << specifier << ": nothing printed";
        EXPECT_TRUE(errors[0].starts_with("SyntaxError: ")) << errors[0];
        // Once, however deep the failing module was imported.
        EXPECT_EQ(
            std::ranges::count_if(
                errors, [](const std::string& row) { return row.starts_with("SyntaxError: "); }),
            1)
            << specifier;
    }
}

TEST_F(ModuleLoader, OnlyTheExactModulePrefixReachesTheNativeModuleHost) {
    // The search list offers a file for both spellings. If "Module/foo" were looked up as an asset
    // it would be found, so the error from the mock host proves that the lookup was not tried.
    provideHostSearchDirectory({{"module/foo.js", "export default 'module/foo.js';"},
                                {"Module/foo.js", "export default 'Module/foo.js';"}});

    EXPECT_EQ(importFromRom("module/foo"), "module/foo.js");
    EXPECT_EQ(importFromRom("Module/foo"),
              "throws ReferenceError: native host asked for Module/foo");
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(ModuleLoader, NativeNamesWithoutLoaderContextFailQuietly) {
    JSContext* ctx = runtime.contextHandle();

    // The loader is called directly with no context. It returns null with a pending exception that
    // scripts can catch, but writes no log row, unlike a missing asset.
    EXPECT_EQ(Vorel::loadModuleA(ctx, "Module/foo", nullptr), nullptr);

    EXPECT_EQ(takeExceptionText(ctx), "ReferenceError: could not load module 'Module/foo'");
    EXPECT_TRUE(takeErrors().empty());
}

// Installs the compiled-module loader in place of the one set up.
class CompiledModuleLoader : public ModuleLoader {
protected:
    CompiledModuleLoader() {
        // The base constructor has already set a loader, which this assignment replaces. The
        // lambda passes the address of `loaderContext`, so that member must be alive for as long
        // as imports can run.
        runtime.context().moduleLoader = [this](JSContext* ctx, const char* moduleName) {
            return Vorel::loadModule(ctx, moduleName, &loaderContext);
        };
    }

    Vorel::ModuleLoaderContext loaderContext{&runtime, Module::readModuleAsset};

    // Bytecode of module code made by another runtime.
    static std::string compiled(const std::string& source, const std::string& name) {
        // With a runtime of its own, the compiled module is not known to the runtime under test,
        // which therefore has to load it from the bytes alone.
        Vorel::Scripting compiler;
        compiler.initializeRuntime();
        const std::vector<uint8_t> bytes = compiler.compileToPcode(source, name);
        // Built from the iterators, the string keeps NUL bytes, which bytecode may contain.
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(CompiledModuleLoader, LoadsSourceFirstThenBytecode) {
    // The name given to the compiler has no extension, matching what "./compiled" resolves to. The
    // product comes before the joining of text, so the module exports "compiled 42".
    provideRom({{"compiled.pjs", compiled("export default 'compiled ' + 6 * 7;", "/rom/compiled")},
                {"both.js", "export default 'both.js';"},
                {"both.pjs", compiled("export default 'both.pjs';", "/rom/both")}});

    EXPECT_EQ(importFromRom("./compiled"), "compiled 42");
    // The extension is dropped here too, so asking for the ".pjs" file by name still loads the
    // source beside it.
    EXPECT_EQ(importFromRom("./both.pjs"), "both.js");
    EXPECT_EQ(importFromRom("./absent"),
              "throws ReferenceError: could not load module '/rom/absent'");
    EXPECT_EQ(takeErrors(), std::vector<std::string>{"Module /rom/absent does not exist."});
}

TEST_F(CompiledModuleLoader, BytecodeThatHoldsNoModuleFailsTheImport) {
    JSContext* ctx = runtime.contextHandle();
    // A plain object can be written as bytecode and read back without error, but it is no module.
    // This reaches the check after decoding, while "garbage.pjs" already fails in the decoding.
    const qjs::Value object = runtime.context().eval("({ member: 1 })", "<test>");
    size_t size = 0;
    uint8_t* bytes = JS_WriteObject(ctx, &size, object.get(), JS_WRITE_OBJ_BYTECODE);
    const std::string objectBytecode(bytes, bytes + size);
    // The buffer belongs to the caller and comes from this context's allocator, so it is copied
    // into the string first and then released with `js_free`.
    js_free(ctx, bytes);
    provideRom({{"object.pjs", objectBytecode}, {"garbage.pjs", "not bytecode"}});

    struct Case {
        const char* name;
        const char* thrown;
    };
    // The first text is the loader's own and is compared in full; for the garbage only the kind of
    // error is checked.
    for (const Case& unusable :
         {Case{"/rom/object", "TypeError: '/rom/object' holds no compiled module"},
          Case{"/rom/garbage", "SyntaxError: "}}) {
        const std::string outcome = importFromRom(unusable.name);
        EXPECT_TRUE(outcome.starts_with(std::string("throws ") + unusable.thrown)) << outcome;
        const auto errors = takeErrors();
        ASSERT_FALSE(errors.empty()) << unusable.name << ": nothing printed";
        EXPECT_TRUE(errors[0].starts_with(unusable.thrown)) << errors[0];
    }
}

TEST_F(CompiledModuleLoader, SourceThatDoesNotCompileThrows) {
    Vorel::Scripting compiler;
    compiler.initializeRuntime();

    EXPECT_THROW(compiler.compileToPcode("export default (", "broken"), qjs::exception);

    // The exception is still pending in the compiler's own context, so it has to be fetched from
    // there and not from the runtime of the fixture.
    EXPECT_NE(takeExceptionText(compiler.contextHandle()).find("SyntaxError"), std::string::npos);
}

} // namespace
