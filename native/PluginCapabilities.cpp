/*
 * Implements the C function tables through which native modules reach the host, and the registry
 * that getCapability looks them up in. Each table carries its module's context as ctx, from which
 * a call finds both the host and the key its work runs under. Asset and render calls are forwarded
 * to the registered provider, while schedule and submit queue the module's callbacks as runtime
 * tasks. The functions that return a status or pointer catch exceptions and answer 0 or null, so
 * none crosses the C boundary. hostMutex guards the registry, but the two provider pointers are
 * read without it.
 */
#include "app/Logger.h"
#include "native/NativeModuleHostImpl.h"
#include "native/PluginCallScope.h"
#include "native/PluginContext.h"
#include "scripting/Scripting.h"

#include <exception>
#include <string>
#include <utility>

namespace Vorel {

namespace {

using Impl = NativeModuleHost::Impl;
using OwnTable = Impl::OwnTable;

constexpr uint32_t hostApiVersion = 2;
constexpr uint32_t scriptCapabilityVersion = 1;
constexpr uint32_t assetsCapabilityVersion = 1;
constexpr uint32_t renderCapabilityVersion = 2;
constexpr const char* scheduleTag = "vorel.plugin.schedule";
constexpr const char* renderCompleteTag = "vorel.plugin.renderComplete";

// The cast behind ctx is unchecked: it has to be null or the ctx of a table this host handed out.
Impl* hostOf(void* ctx) {
    const PluginContext* module = PluginContext::of(ctx);
    return module ? &module->host() : nullptr;
}

// A module's function that throws is reported as its failed task; nothing of
// it reaches the caller.
void runReportingFailure(const char* tag, void (*fn)(void*), void* user) {
    const std::string row = std::string("Script thread task failed [") + tag + "]";
    try {
        fn(user);
    } catch (const std::exception& error) {
        Logger::error(row + ": " + error.what());
    } catch (...) {
        Logger::error(row);
    }
}

// Forwards to the registered provider's slot with the provider's own ctx;
// 0 when there is none, when the host is closing or when the provider throws.
template <typename Provider, typename Slot, typename... Args>
int32_t forwardTo(void* ctx, const Provider* Impl::*provider, Slot Provider::*slot,
                  Args... args) noexcept {
    try {
        Impl* host = hostOf(ctx);
        if (!host || host->isClosing()) {
            return 0;
        }
        // provider picks the host's field and slot the function within that table, so one template
        // serves both the asset and the render calls.
        const Provider* table = host->*provider;
        if (!table || !(table->*slot)) {
            return 0;
        }
        // The provider gets its own ctx in place of the module's, and its result is returned
        // unchanged.
        return (table->*slot)(table->ctx, args...);
    } catch (...) {
        return 0;
    }
}

int32_t assetsResolveToTempfile(void* ctx, const char* path, char* out, size_t capacity) {
    return forwardTo(ctx, &Impl::assetsProvider, &VorelAssetsCapability::resolve_to_tempfile, path,
                     out, capacity);
}

int32_t assetsReadAll(void* ctx, const char* path, const uint8_t** data, size_t* size) {
    return forwardTo(ctx, &Impl::assetsProvider, &VorelAssetsCapability::read_all, path, data,
                     size);
}

// Frees even while the host is closing: a buffer read earlier must not leak.
void assetsFreeBuffer(void* ctx, const uint8_t* data) {
    // Does not go through forwardTo, whose closing check would drop the call.
    try {
        const Impl* host = hostOf(ctx);
        const VorelAssetsCapability* table = host ? host->assetsProvider : nullptr;
        if (table && table->free_buffer) {
            table->free_buffer(table->ctx, data);
        }
    } catch (...) {
    }
}

int32_t renderCreateTexture(void* ctx, uint32_t window, const char* name, int32_t width,
                            int32_t height, int32_t mipmaps, int32_t reserved) {
    return forwardTo(ctx, &Impl::renderProvider, &VorelRenderCapability::create_texture_rgba,
                     window, name, width, height, mipmaps, reserved);
}

int32_t renderUpdateTexture(void* ctx, uint32_t window, const char* name, const uint8_t* pixels,
                            int32_t stride, int32_t width, int32_t height, int32_t mipmaps,
                            int32_t reserved) {
    return forwardTo(ctx, &Impl::renderProvider, &VorelRenderCapability::update_texture_rgba,
                     window, name, pixels, stride, width, height, mipmaps, reserved);
}

int32_t renderDestroyTexture(void* ctx, uint32_t window, const char* name) {
    return forwardTo(ctx, &Impl::renderProvider, &VorelRenderCapability::destroy_texture, window,
                     name);
}

int32_t renderRequestWindow(void* ctx, uint32_t window) {
    return forwardTo(ctx, &Impl::renderProvider, &VorelRenderCapability::request_window_render,
                     window);
}

int32_t renderReserved1(void* ctx, uint32_t a, uint32_t b, const char* c, const char* d,
                        int32_t e) {
    return forwardTo(ctx, &Impl::renderProvider, &VorelRenderCapability::reserved1, a, b, c, d, e);
}

int32_t renderReserved2(void* ctx, uint32_t a, int32_t b, const char* c, const char* d, int32_t e) {
    return forwardTo(ctx, &Impl::renderProvider, &VorelRenderCapability::reserved2, a, b, c, d, e);
}

// The module whose table is called: its key goes with the work it leaves
// behind, whichever thread called.
const void* callingModule(void* ctx) {
    // Dereferences ctx without a test, so callers first make sure that hostOf(ctx) is not null.
    return PluginContext::of(ctx)->ownerKey();
}

int32_t schedule(void* ctx, void (*fn)(void*), void* user) {
    try {
        Impl* host = hostOf(ctx);
        // With no script thread running the work is refused, so the module learns at once that fn
        // will not be called.
        if (!host || !fn || host->isClosing() || !host->runtime.isScriptThreadRunning()) {
            return 0;
        }
        // Returning 1 means queued, not done: fn runs later, so user has to stay valid until then,
        // and a failure in fn is logged without reaching the module. The task carries the owner
        // key because the thread that runs it knows nothing of the calling module.
        host->runtime.enqueueScriptThreadTask(
            [fn, user, owner = callingModule(ctx)](Scripting&) {
                const PluginCallScope scope(owner);
                runReportingFailure(scheduleTag, fn, user);
            },
            scheduleTag, false);
        return 1;
    } catch (...) {
        return 0;
    }
}

// Queues the callback as a script thread task, so complete and cancel do not run on the thread
// that did the work.
void postOutcome(Scripting& runtime, void (*outcome)(void*), void* user, const void* owner) {
    runtime.enqueueScriptThreadTask(
        [outcome, user, owner](Scripting&) {
            const PluginCallScope scope(owner);
            outcome(user);
        },
        renderCompleteTag, true);
}

// Exactly one of complete and cancel follows a successful submit.
int32_t submit(void* ctx, void (*run)(void*), void (*complete)(void*), void (*cancel)(void*),
               void* user) {
    try {
        Impl* host = hostOf(ctx);
        // All three callbacks are required, since either outcome may have to be reported once the
        // work is queued.
        if (!host || !run || !complete || !cancel || host->isClosing()) {
            return 0;
        }
        // The tasks capture the runtime and the key but not the host, so the runtime has to
        // outlive them.
        Scripting* runtime = &host->runtime;
        const void* owner = callingModule(ctx);
        // The first callable does the work and posts one outcome; the second, handed to the queue
        // with it, posts only cancel. If run throws, ran becomes false and cancel is posted in
        // place of complete.
        const bool queued = runtime->enqueueProcessThreadTask(
            [runtime, run, complete, cancel, user, owner] {
                bool ran = true;
                {
                    // This scope also names the runtime, so run acts for it as well as for the
                    // module. The inner block ends the scope before the outcome is posted.
                    const PluginCallScope scope(owner, runtime);
                    try {
                        run(user);
                    } catch (...) {
                        ran = false;
                    }
                }
                postOutcome(*runtime, ran ? complete : cancel, user, owner);
            },
            [runtime, cancel, user, owner] { postOutcome(*runtime, cancel, user, owner); });
        return queued ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

const void* getCapability(void* ctx, const char* name, uint32_t minVersion) {
    try {
        const PluginContext* module = PluginContext::of(ctx);
        if (!module || !name || module->host().isClosing()) {
            return nullptr;
        }
        // A copy of the record, so the host's lock is already released when the table is chosen.
        const auto found = module->host().capability(name, minVersion);
        if (!found) {
            return nullptr;
        }
        // The host's own tables are answered with the calling module's copy, which keeps its ctx.
        // With "vorel.render" registered at version 2, a minVersion of 2 yields that copy and a
        // minVersion of 3 yields null.
        switch (found->own) {
        case OwnTable::Script:
            return &module->tables().script;
        case OwnTable::Assets:
            return &module->tables().assets;
        case OwnTable::Render:
            return &module->tables().render;
        case OwnTable::None:
            break;
        }
        return found->table;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// Runs while the context is still being constructed, so it may take the module's address but must
// not read its tables.
PluginTables capabilityTablesFor(PluginContext& module) {
    PluginTables tables;
    tables.hostApi = VorelPluginHostApi{hostApiVersion, &module, getCapability};
    tables.script = VorelScriptCapability{scriptCapabilityVersion, &module, schedule};
    tables.assets = VorelAssetsCapability{assetsCapabilityVersion, &module, assetsResolveToTempfile,
                                          assetsReadAll, assetsFreeBuffer};
    tables.render = VorelRenderCapability{renderCapabilityVersion,
                                          &module,
                                          renderCreateTexture,
                                          renderUpdateTexture,
                                          renderDestroyTexture,
                                          renderRequestWindow,
                                          renderReserved1,
                                          renderReserved2,
                                          submit};
    return tables;
}

void publishScriptTable(Impl& host) {
    std::lock_guard lock(host.hostMutex);
    // The table pointer stays null because own tells getCapability to pick the copy in the
    // module's context.
    host.capabilities["vorel.script"] = {scriptCapabilityVersion, nullptr, OwnTable::Script};
}

PluginContext& Impl::openModule(std::string name) {
    std::lock_guard lock(hostMutex);
    // A deque does not move its elements when it grows at the end, so the context addresses used
    // as ctx and owner key stay valid. The context is built under the lock, so its constructor
    // must not take hostMutex.
    return modules.emplace_back(*this, std::move(name));
}

std::optional<Impl::Capability> Impl::capability(const std::string& name,
                                                 uint32_t minVersion) const {
    std::lock_guard lock(hostMutex);
    const auto found = capabilities.find(name);
    // A higher published version satisfies a lower request; a minVersion of 0 accepts whatever is
    // published under the name.
    if (found == capabilities.end() || found->second.version < minVersion) {
        return std::nullopt;
    }
    return found->second;
}

// The two built-in names get the host's forwarding tables, which refuse work
// once the host is closing; any other registration is published as it is.
void Impl::setCapability(std::string name, unsigned version, const void* table) {
    std::lock_guard lock(hostMutex);
    // The version published is that of the host's forwarding table, not the provider's: assets
    // registered as version 3 are found for a minVersion of 1 but not of 2.
    if (name == "vorel.assets" && version != 0) {
        assetsProvider = static_cast<const VorelAssetsCapability*>(table);
        capabilities[name] = {assetsCapabilityVersion, nullptr, OwnTable::Assets};
    } else if (name == "vorel.render" && version == renderCapabilityVersion) {
        renderProvider = static_cast<const VorelRenderCapability*>(table);
        capabilities[name] = {renderCapabilityVersion, nullptr, OwnTable::Render};
    } else {
        capabilities[name] = {version, table, OwnTable::None};
    }
}

} // namespace Vorel
