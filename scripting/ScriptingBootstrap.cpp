#include "app/Logger.h"
#include "scripting/ModuleLoadScope.h"
#include "scripting/Scripting.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace Vorel {

namespace {

constexpr const char* bootstrapModuleName = "<bootstrap>";
constexpr const char* argumentsProperty = "__vorel_bootstrap_args";

// Names the limit and the way around it: awaiting slow work such as a window
// in the default export is what usually runs into it on a loaded machine.
std::string timedOutRow(std::chrono::milliseconds timeLimit) {
    const auto count = timeLimit.count();
    const std::string limit =
        count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
    return "Bootstrap timed out waiting for async setup: the default export must settle within " +
           limit +
           ". Start slow work such as createWindow from it without awaiting it, or in "
           "on(\"ready\").";
}

// Follows the entry module's specifier: resets the result globals, calls the
// default export and records how its result settles.
constexpr std::string_view bootstrapBody =
    ";globalThis.__vorel_bootstrap_done = false;globalThis.__vorel_bootstrap_failed = "
    "false;globalThis.__vorel_bootstrap_error = "
    "'';Promise.resolve(bootstrap.default(globalThis.__vorel_bootstrap_args)).then(()=>{ "
    "globalThis.__vorel_bootstrap_done = true; }).catch((e)=>{ "
    "globalThis.__vorel_bootstrap_failed = true; globalThis.__vorel_bootstrap_error = ((e && "
    "e.message) ? String(e.message) : String(e)) + ((e && e.stack) ? ('\\n' + String(e.stack)) "
    ": ''); globalThis.__vorel_bootstrap_done = true; });";

// A single-quoted script string literal holding exactly `text`: whatever the
// entry file is called, its name cannot end the literal or break the line.
std::string quotedStringLiteral(const std::string& text) {
    std::string literal = "'";
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '\'' || byte == '\\') {
            literal += '\\';
            literal += byte;
        } else if (code < 0x20 || code == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            literal += escaped;
        } else {
            literal += byte;
        }
    }
    return literal + "'";
}

// Without it the call in the body fails with the engine's bare "not a
// function", which names neither the entry file nor what it lacks.
std::string defaultExportCheck(const std::string& path) {
    return ";if (typeof bootstrap.default !== 'function') throw new TypeError(" +
           quotedStringLiteral(path + " has no default export function") + ")";
}

std::string bootstrapSource(const std::string& path) {
    return "import * as bootstrap from " + quotedStringLiteral(path) + defaultExportCheck(path) +
           std::string(bootstrapBody);
}

void setBootstrapArguments(qjs::Context& context, const std::vector<std::string>& args) {
    JSContext* ctx = context.get();
    qjs::Value array = qjs::Value::checked(ctx, JS_NewArray(ctx));
    for (uint32_t index = 0; index < args.size(); ++index) {
        if (JS_SetPropertyUint32(ctx, array.get(), index,
                                 qjs::newString(ctx, args[index]).release()) < 0) {
            throw qjs::exception(ctx);
        }
    }
    context.global().setProperty(argumentsProperty, std::move(array));
}

void deleteBootstrapArguments(qjs::Context& context) {
    JSContext* ctx = context.get();
    const JSAtom atom = JS_NewAtom(ctx, argumentsProperty);
    const int deleted = JS_DeleteProperty(ctx, context.global().get(), atom, 0);
    JS_FreeAtom(ctx, atom);
    if (deleted < 0) {
        throw qjs::exception(ctx);
    }
}

struct BootstrapResult {
    bool done = false;
    bool failed = false;
    std::string error;
};

bool flag(const qjs::Value& global, const char* name) {
    const qjs::Value value = global.property(name);
    return JS_ToBool(value.context(), value.get()) > 0;
}

// Throws qjs::exception when a global cannot be read.
BootstrapResult readBootstrapResult(qjs::Context& context) {
    const qjs::Value global = context.global();
    BootstrapResult result;
    result.done = flag(global, "__vorel_bootstrap_done");
    result.failed = flag(global, "__vorel_bootstrap_failed");
    if (result.failed) {
        result.error = global.property("__vorel_bootstrap_error").toString();
    }
    return result;
}

// Runs the engine and the main-side work that the entry module may wait for.
void pumpBootstrapPass(Scripting& runtime) {
    if (runtime.isMainThread()) {
        runtime.processMainThreadTasks(0, nullptr);
        runtime.processMainThreadPostSyncTasks(0, nullptr);
    }
    runtime.executePendingJobs();
}

struct EngineBufferDeleter {
    JSContext* ctx;
    void operator()(uint8_t* bytes) const { js_free(ctx, bytes); }
};

} // namespace

// The evaluation and the wait for the result each have the time limit; a
// bootstrap stuck in script code is aborted when its time is up.
bool Scripting::executeModule(const std::string& path, const std::vector<std::string>& args,
                              std::chrono::milliseconds timeLimit) {
    limitBootstrapTo(timeLimit);
    bool succeeded = evaluateBootstrap(path, args);
    if (succeeded) {
        limitBootstrapTo(timeLimit);
        succeeded = awaitBootstrapResult();
    }
    if (!succeeded && bootstrapOutOfTime()) {
        Logger::error(timedOutRow(timeLimit));
    }
    clearBootstrapLimit();
    return succeeded;
}

bool Scripting::evaluateBootstrap(const std::string& path, const std::vector<std::string>& args) {
    try {
        // Failures of the entry module and its imports are printed here, once.
        const ModuleLoadScope scope;
        setBootstrapArguments(*jsContext, args);
        jsContext->eval(bootstrapSource(path), bootstrapModuleName, JS_EVAL_TYPE_MODULE);
        return true;
    } catch (const qjs::exception& thrown) {
        Logger::error("Failed to execute '" + path + "'");
        printJSException(thrown.context());
    }
    return false;
}

// Polls rather than blocks: the result settles through work of other threads
// as well as through the engine's own jobs.
bool Scripting::awaitBootstrapResult() {
    for (;;) {
        pumpBootstrapPass(*this);
        try {
            const BootstrapResult result = readBootstrapResult(*jsContext);
            if (result.done && !result.failed) {
                deleteBootstrapArguments(*jsContext);
                return true;
            }
            if (result.done) {
                Logger::error("Bootstrap promise rejected: " + result.error);
                return false;
            }
        } catch (const qjs::exception& thrown) {
            printJSException(thrown.context());
            return false;
        }
        if (bootstrapOutOfTime()) {
            return false;
        }
        // A stop aborts the script code, so the result may never come.
        if (scriptStopRequested()) {
            return false;
        }
        // Until a task or a promise completion is posted for this thread, at
        // most a millisecond: the other work the result waits for is not
        // announced. A start-up step that waits for the main thread would
        // otherwise cost the whole millisecond.
        std::unique_lock lock(stateMutex);
        if (!scriptQueuesHaveWork()) {
            scriptThreadWaiting = true;
            scriptWakeCondition.wait_for(lock, std::chrono::milliseconds(1));
            scriptThreadWaiting = false;
        }
    }
}

std::vector<uint8_t> Scripting::compileToPcode(const std::string& source, const std::string& name) {
    const qjs::Value compiled =
        jsContext->eval(source, name.c_str(), JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    size_t size = 0;
    const std::unique_ptr<uint8_t, EngineBufferDeleter> bytes(
        JS_WriteObject(rawContext, &size, compiled.get(), JS_WRITE_OBJ_BYTECODE),
        EngineBufferDeleter{rawContext});
    if (!bytes) {
        throw qjs::exception(rawContext);
    }
    return {bytes.get(), bytes.get() + size};
}

NativeModules* Scripting::nativeModules() const {
    return nativeModuleHost.get();
}

} // namespace Vorel
