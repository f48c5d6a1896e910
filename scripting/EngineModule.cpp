/*
 * Offers engine functions to scripts as exports that return promises. A call binds its arguments
 * into a small work function, which is queued, calls the C interface and packs the outcome into an
 * AsyncResult; a converter can then shape that result into a script value. The version export
 * differs: its work carries no data, and its converter reads the version itself.
 */
#include "scripting/EngineModule.h"

#include "app/tesk_engine.h"
#include "scripting/Scripting.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace Module {

namespace {

using Vorel::AsyncResult;
using Vorel::Scripting;

AsyncResult setRunState(int32_t state) {
    // The stored state is read back through getRunState, not reported here.
    tesk_engine_set_run_state(state);
    return AsyncResult::success();
}

AsyncResult getRunState() {
    return AsyncResult::success(tesk_engine_get_run_state());
}

AsyncResult quit() {
    tesk_engine_quit();
    return AsyncResult::success();
}

// The clock is read when the queued work runs, not at the moment the script calls.
AsyncResult getTime() {
    return AsyncResult::success(tesk_engine_get_time());
}

// The version object is built by the converter on the script thread.
AsyncResult getVersion() {
    return AsyncResult::success();
}

// The comparison yields a bool, which selects the bool alternative of the result instead of an
// integer one.
AsyncResult validateVersion(const std::string& constraint) {
    return AsyncResult::success(tesk_engine_validate_version(constraint.c_str()) != 0);
}

// A null string becomes an empty one, so the property is a string in either case.
qjs::Value text(JSContext* ctx, const char* value) {
    return qjs::newString(ctx, value ? value : "");
}

qjs::Value versionObject(Scripting& runtime, const AsyncResult&) {
    JSContext* ctx = runtime.contextHandle();
    qjs::Value version = runtime.context().newObject();
    version.setProperty("major", {ctx, JS_NewInt32(ctx, tesk_engine_get_version_major())});
    version.setProperty("minor", {ctx, JS_NewInt32(ctx, tesk_engine_get_version_minor())});
    version.setProperty("patch", {ctx, JS_NewInt32(ctx, tesk_engine_get_version_patch())});
    version.setProperty("semver", text(ctx, tesk_engine_get_version_semver()));
    // The braces reject a narrowing conversion, so a build number type that may not fit in 64
    // signed bits fails to compile.
    version.setProperty("build", {ctx, JS_NewInt64(ctx, int64_t{tesk_engine_get_version_build()})});
    version.setProperty("gitCommit", text(ctx, tesk_engine_get_version_git_commit()));
    version.setProperty("gitDirty", {ctx, JS_NewBool(ctx, tesk_engine_get_version_git_dirty())});
    return version;
}

// Adds a script function whose converted arguments are bound into `work`,
// which is queued for the main thread; the call returns the work's promise.
template <typename... Args>
void addAsyncExport(qjs::Module& module, Scripting& runtime, const char* name,
                    AsyncResult (*work)(Args...), Scripting::Converter converter = {}) {
    // Decayed types make a `const std::string&` parameter a string held by value; the work runs
    // after the script's call has returned, when a reference could dangle.
    std::function<qjs::Value(std::decay_t<Args>...)> call =
        [&runtime, work, converter = std::move(converter)](std::decay_t<Args>... args) {
            // The arguments move into the task, while the converter is copied because the same
            // export can be called many times. The runtime is held by reference and must outlive
            // the exported function.
            return runtime.enqueueAsyncTask(
                [work, ... args = std::move(args)] { return work(args...); }, converter);
        };
    module.function(name, std::move(call));
}

} // namespace

void Engine(Vorel::Scripting& runtime, Vorel::Engine&) {
    qjs::Module& module = runtime.context().addModule("Vorel/Engine");
    addAsyncExport(module, runtime, "setRunState", &setRunState);
    addAsyncExport(module, runtime, "getRunState", &getRunState);
    addAsyncExport(module, runtime, "quit", &quit);
    addAsyncExport(module, runtime, "getTime", &getTime);
    // The one export with a converter of its own; the others pass an empty one.
    addAsyncExport(module, runtime, "getVersion", &getVersion, versionObject);
    addAsyncExport(module, runtime, "validateVersion", &validateVersion);
}

} // namespace Module
