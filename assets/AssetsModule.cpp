/*
 * Exposes the store to scripts as functions that return promises. Arguments are checked and copied
 * into C++ strings during the script call, and a queued task then does the store work with those
 * copies. The three lookups share one wrapper, and the two mount functions share one path that
 * differs only by a flag.
 */
#include "assets/AssetsModule.h"

#include "assets/Assets.h"
#include "scripting/Scripting.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Module::AssetsCommon {

namespace {

using Vorel::AsyncResult;

constexpr const char* defaultDestination = "/rom";
// Stands in when a mount fails without giving any text, so the failure still carries a message.
constexpr const char* unnamedMountFailure = "Failed to mount asset source";

using Lookup = AsyncResult::Value (*)(const Vorel::Assets&, const std::string&);

AsyncResult::Value textOf(const Vorel::Assets& assets, const std::string& path) {
    return assets.getTextAsset(path);
}

AsyncResult::Value bytesOf(const Vorel::Assets& assets, const std::string& path) {
    return assets.getBinaryAsset(path);
}

AsyncResult::Value listingOf(const Vorel::Assets& assets, const std::string& path) {
    std::vector<std::string> paths;
    assets.allInPath(path, paths);
    return paths;
}

// A script function of one path whose promise resolves with the lookup's
// value; a miss is an empty value, never a failure.
auto lookupFunction(Vorel::Scripting& runtime, Vorel::Assets& assets, Lookup lookup) {
    return [&runtime, &assets, lookup](std::string path) {
        // The task owns its path, because the script call may have returned by the time it runs.
        return runtime.enqueueAsyncTask([&assets, lookup, path = std::move(path)] {
            return AsyncResult::success(lookup(assets, path));
        });
    };
}

// Refused arguments reject the promise instead of throwing.
qjs::Value invalidMountArguments(Vorel::Scripting& runtime, const std::string& name) {
    return runtime.enqueueAsyncTask([name] {
        return AsyncResult::failure(
            name + " expects a non-empty source string and an optional destination string");
    });
}

// The text of a non-empty string value; nothing for any other value.
std::optional<std::string> nonEmptyString(JSContext* ctx, JSValueConst value) {
    // The type is tested before converting, so a number or an object is refused instead of being
    // turned into text.
    if (!JS_IsString(value)) {
        return std::nullopt;
    }
    std::string text = qjs::Convert<std::string>::fromJs(ctx, value);
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

AsyncResult runMount(Vorel::Assets& assets, const std::string& source,
                     const std::string& destination, bool adjacent) {
    std::string error;
    const bool mounted = adjacent ? assets.mountAdjacent(source, destination, &error)
                                  : assets.mountPath(source, destination, &error);
    if (mounted) {
        return AsyncResult::success(true);
    }
    AsyncResult failed = AsyncResult::failure(error.empty() ? unnamedMountFailure : error);
    // A failed mount carries the value false beside its error text, mirroring the true of a
    // successful one.
    failed.value = false;
    return failed;
}

qjs::Value enqueueMount(Vorel::Scripting& runtime, Vorel::Assets& assets, JSContext* ctx, int argc,
                        JSValueConst* argv, bool adjacent, const std::string& name) {
    const std::optional<std::string> source =
        argc >= 1 ? nonEmptyString(ctx, argv[0]) : std::nullopt;
    // One or two arguments are accepted. The count is tested before argv[0] is read, so a call
    // with none ends here as well.
    if (!source || argc > 2) {
        return invalidMountArguments(runtime, name);
    }
    // `mount("data")` uses `/rom`. A second argument that is present must be a non-empty string,
    // so passing an empty string or an explicit undefined is refused and does not select the
    // default.
    std::optional<std::string> destination = defaultDestination;
    if (argc == 2) {
        destination = nonEmptyString(ctx, argv[1]);
    }
    if (!destination) {
        return invalidMountArguments(runtime, name);
    }
    // Neither the context nor any script value is captured, so the task does not depend on them
    // once the call has returned.
    return runtime.enqueueAsyncTask(
        [&assets, source = *source, destination = *destination, adjacent] {
            return runMount(assets, source, destination, adjacent);
        });
}

qjs::Value mountFunction(Vorel::Scripting& runtime, Vorel::Assets& assets, const char* name,
                         bool adjacent) {
    // A raw function receives the argument count, which enqueueMount needs to tell an omitted
    // destination from an undefined one.
    return qjs::newRawFunction(
        runtime.contextHandle(), name, 1,
        [&runtime, &assets, name = std::string(name), adjacent](JSContext* ctx, JSValueConst,
                                                                int argc, JSValueConst* argv) {
            // release() hands the promise's reference to the engine; otherwise the wrapper's
            // destructor would free the value being returned.
            return enqueueMount(runtime, assets, ctx, argc, argv, adjacent, name).release();
        });
}

} // namespace

void registerAssetModule(Vorel::Scripting& runtime, Vorel::Assets& assets,
                         const std::string& name) {
    // The lookups are registered as C++ callables taking one path, while the mount functions are
    // already script values and are therefore added as they are.
    runtime.context()
        .addModule(name.c_str())
        .function("getText", lookupFunction(runtime, assets, textOf))
        .function("getBinary", lookupFunction(runtime, assets, bytesOf))
        .function("readDir", lookupFunction(runtime, assets, listingOf))
        .add("mount", mountFunction(runtime, assets, "mount", false))
        .add("mountAdjacent", mountFunction(runtime, assets, "mountAdjacent", true));
}

} // namespace Module::AssetsCommon
