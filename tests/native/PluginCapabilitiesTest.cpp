/*
 * Checks the capability tables that a module host gives its plugins: which lookups find a table,
 * how calls pass through it to a provider, and on which thread handed-over functions run. The
 * recording providers write down what reaches them and answer 1, so a 0 shows that the host or a
 * failure answered instead. The first fixture uses a host directly on one thread. The second
 * starts a runtime, and its callbacks note their thread and scopes in rows guarded by a mutex,
 * because both threads write them.
 */
#include "app/ThreadScopes.h"
#include "native/NativeModuleHost.h"
#include "native/vorel_plugin.h"
#include "scripting/RuntimeFixture.h"
#include "scripting/Scripting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using CallRows = std::vector<std::string>;

// Provider tables that write down what reaches them.
struct RecordingProviders {
    RecordingProviders() {
        // The callbacks are plain function pointers and find this object through the ctx stored
        // here. The object must therefore stay where it was built: a copy's tables would still
        // point to the original.
        assets = {1, this,
                  [](void* ctx, const char* path, char*, size_t) {
                      return of(ctx).add(std::string("resolve ") + path);
                  },
                  [](void* ctx, const char* path, const uint8_t**, size_t*) {
                      return of(ctx).add(std::string("read ") + path);
                  },
                  [](void* ctx, const uint8_t*) { of(ctx).add("free"); }};
        // Window number and name are joined without a space, so window 3 and "t" give "create 3t".
        // submit and the two reserved entries are left null, yet the tests call them through the
        // host's table, which has to answer for them itself.
        render = {2,
                  this,
                  [](void* ctx, uint32_t window, const char* name, int32_t, int32_t, int32_t,
                     int32_t) { return of(ctx).add("create " + std::to_string(window) + name); },
                  [](void* ctx, uint32_t, const char* name, const uint8_t*, int32_t, int32_t,
                     int32_t, int32_t,
                     int32_t) { return of(ctx).add(std::string("update ") + name); },
                  [](void*, uint32_t, const char*) -> int32_t {
                      // Throws before anything is recorded, to show that the host's table turns an
                      // exception into the failure value 0.
                      throw std::runtime_error("provider broke");
                  },
                  [](void* ctx, uint32_t window) {
                      return of(ctx).add("redraw " + std::to_string(window));
                  },
                  nullptr,
                  nullptr,
                  nullptr};
    }

    static RecordingProviders& of(void* ctx) { return *static_cast<RecordingProviders*>(ctx); }
    int32_t add(std::string call) {
        calls.push_back(std::move(call));
        return 1;
    }

    VorelAssetsCapability assets{};
    VorelRenderCapability render{};
    // Has no lock: the one test that reads it makes its calls on a single thread.
    CallRows calls;
};

class PluginCapabilities : public ::testing::Test {
protected:
    // Asks the way a plugin does, through the function pointer and with the module's own ctx. The
    // cast is unchecked, so Table must be the type that belongs to the name.
    template <typename Table>
    const Table* lookUp(const char* name, uint32_t minVersion) {
        return static_cast<const Table*>(api.getCapability(api.ctx, name, minVersion));
    }
    // Chosen when no table type is given, since Table cannot be deduced from the arguments. It
    // serves checks that look only at the pointer.
    const void* lookUp(const char* name, uint32_t minVersion) {
        return lookUp<void>(name, minVersion);
    }

    // Left to the tests to call, because one of them first checks that lookups fail while nothing
    // is registered.
    void registerProviders() {
        host.setCapability("vorel.assets", 1, &providers.assets);
        host.setCapability("vorel.render", 2, &providers.render);
    }

    // Declared ahead of the host, so the tables that the host forwards to outlive it.
    RecordingProviders providers;
    Vorel::Scripting runtime;
    Vorel::NativeModuleHost host{runtime};
    // Initialised from the host, so it must come after it. The reference stays in use while a
    // second module is opened.
    const VorelPluginHostApi& api = host.openModuleApi("first");
};

// Each module's tables carry its own ctx, so a call names the module.
TEST_F(PluginCapabilities, TablesAreFoundByNameAndLeastVersionUntilTheScriptsShutDown) {
    EXPECT_EQ(api.version, 2u);
    const auto* script = lookUp<VorelScriptCapability>("vorel.script", 1);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->version, 1u);
    EXPECT_EQ(script->ctx, api.ctx);
    EXPECT_EQ(lookUp("vorel.script", 2), nullptr);
    // Version 0 asks for the least possible, so the null here means that no provider is registered
    // under the name.
    EXPECT_EQ(lookUp("vorel.assets", 0), nullptr);
    EXPECT_EQ(lookUp("vorel.render", 0), nullptr);
    EXPECT_EQ(lookUp(nullptr, 0), nullptr);

    registerProviders();
    const auto* assets = lookUp<VorelAssetsCapability>("vorel.assets", 1);
    const auto* render = lookUp<VorelRenderCapability>("vorel.render", 2);
    ASSERT_NE(assets, nullptr);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(assets->version, 1u);
    EXPECT_EQ(render->version, 2u);
    // The ctx is the module's and not the provider's: the host publishes a table of its own and
    // does not pass on the registered one.
    EXPECT_EQ(assets->ctx, api.ctx);
    EXPECT_EQ(render->ctx, api.ctx);
    // The version is a lower bound: 0 and 2 find the same table, while 3 finds none.
    EXPECT_EQ(lookUp("vorel.render", 0), render);
    const VorelPluginHostApi& second = host.openModuleApi("second");
    const auto* secondRender = static_cast<const VorelRenderCapability*>(
        second.getCapability(second.ctx, "vorel.render", 2));
    ASSERT_NE(secondRender, nullptr);
    EXPECT_NE(second.ctx, api.ctx);
    EXPECT_EQ(secondRender->ctx, second.ctx);
    EXPECT_EQ(lookUp("vorel.render", 3), nullptr);
    // Names are compared with their case.
    EXPECT_EQ(lookUp("Vorel.render", 2), nullptr);

    host.shutdownScript();
    EXPECT_EQ(lookUp("vorel.script", 1), nullptr);
    EXPECT_EQ(lookUp("vorel.render", 2), nullptr);
}

// Only the two built-in names with their versions get the host's forwarding
// tables; anything else is published as it was given.
TEST_F(PluginCapabilities, RegistrationsPublishTheForwardingTableOrTheCallersOwn) {
    struct Case {
        const char* name;
        unsigned version;
        unsigned publishedVersion;
        bool callersOwn;
    };
    // A version at or above that of the host's own table gets the forwarding table: assets
    // registered as 7 is published as 1. Below it, as with assets 0 or render 1, the caller's
    // pointer is published under the caller's version, as for a name the host does not know.
    const Case cases[] = {{"vorel.assets", 1, 1, false}, {"vorel.assets", 7, 1, false},
                          {"vorel.assets", 0, 0, true},  {"vorel.render", 2, 2, false},
                          {"vorel.render", 1, 1, true},  {"example.physics", 3, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version));
        Vorel::NativeModuleHost own(runtime);
        const VorelPluginHostApi& ownApi = own.openModuleApi("own");
        // For "example.physics" the render table merely supplies an address to compare; nothing is
        // called through it.
        const void* given = std::string(c.name) == "vorel.assets"
                                ? static_cast<const void*>(&providers.assets)
                                : static_cast<const void*>(&providers.render);
        own.setCapability(c.name, c.version, given);
        const void* found = ownApi.getCapability(ownApi.ctx, c.name, c.publishedVersion);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found == given, c.callersOwn);
        if (!c.callersOwn) {
            // Both tables begin with their version, so it can be read without knowing which table
            // was found.
            EXPECT_EQ(*static_cast<const uint32_t*>(found), c.publishedVersion);
        }
        // One version higher must find nothing, so the 7 given for assets is not visible to a
        // lookup.
        EXPECT_EQ(ownApi.getCapability(ownApi.ctx, c.name, c.publishedVersion + 1), nullptr);
    }
}

// A provider that throws gives the failure value; once the scripts shut down
// only freeing still reaches the provider.
TEST_F(PluginCapabilities, ForwardingTablesPassCallsOnUntilTheHostCloses) {
    registerProviders();
    const auto* assets = lookUp<VorelAssetsCapability>("vorel.assets", 1);
    const auto* render = lookUp<VorelRenderCapability>("vorel.render", 2);
    ASSERT_NE(assets, nullptr);
    ASSERT_NE(render, nullptr);
    const uint8_t* data = nullptr;
    size_t size = 0;
    char path[16] = {};
    const uint8_t pixels[4] = {};

    EXPECT_EQ(assets->resolve_to_tempfile(assets->ctx, "/rom/a", path, sizeof path), 1);
    EXPECT_EQ(assets->read_all(assets->ctx, "/rom/b", &data, &size), 1);
    assets->free_buffer(assets->ctx, pixels);
    EXPECT_EQ(render->create_texture_rgba(render->ctx, 3, "t", 1, 1, 0, 0), 1);
    EXPECT_EQ(render->update_texture_rgba(render->ctx, 3, "t", pixels, 4, 1, 1, 0, 0), 1);
    EXPECT_EQ(render->destroy_texture(render->ctx, 3, "t"), 0);
    EXPECT_EQ(render->request_window_render(render->ctx, 3), 1);
    // The reserved entries can be called although the provider left them null; they answer 0.
    EXPECT_EQ(render->reserved1(render->ctx, 0, 0, "", "", 0), 0);
    EXPECT_EQ(render->reserved2(render->ctx, 0, 0, "", "", 0), 0);
    // Without a ctx there is no module to act for, so the call fails before it reaches the
    // provider.
    EXPECT_EQ(assets->read_all(nullptr, "/rom/b", &data, &size), 0);
    // Six rows for ten calls: the throwing destroy, the two reserved entries and the call without
    // a ctx leave none.
    EXPECT_EQ(providers.calls, (CallRows{"resolve /rom/a", "read /rom/b", "free", "create 3t",
                                         "update t", "redraw 3"}));

    // Table pointers fetched earlier stay callable after this. Reads and redraws answer 0, while a
    // buffer can still be given back.
    host.shutdownScript();
    providers.calls.clear();
    EXPECT_EQ(assets->read_all(assets->ctx, "/rom/b", &data, &size), 0);
    EXPECT_EQ(render->request_window_render(render->ctx, 3), 0);
    assets->free_buffer(assets->ctx, pixels);
    EXPECT_EQ(providers.calls, CallRows{"free"});
}

// What the scheduled and submitted functions of the tests write down.
struct Calls {
    void add(const std::string& text) {
        std::lock_guard lock(mutex);
        rows.push_back(text);
    }
    CallRows taken() {
        std::lock_guard lock(mutex);
        return rows;
    }
    bool has(const std::string& text) {
        // Searches a copy, so the lock is not held meanwhile. taken locks the mutex itself, which
        // must not already be held by the caller.
        const CallRows all = taken();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    std::mutex mutex;
    CallRows rows;
    // Taken when the object is built, so that must happen on the test thread.
    std::thread::id mainThread = std::this_thread::get_id();
    // Compared by address in note. The fixture sets both before a callback can run.
    const void* runtime = nullptr;
    const void* owner = nullptr;
};

Calls& callsOf(void* user) {
    return *static_cast<Calls*>(user);
}

// Writes where it runs, and whether the module's key and the runtime's
// scopes were set for it.
void note(void* user, const char* what) {
    Calls& into = callsOf(user);
    // Scopes belong to the running thread, so they are read inside the callback. A queued function
    // that runs with everything set gives "queued script keyed scoped".
    const Vorel::ThreadScopes scopes = Vorel::threadScopes();
    std::string row =
        std::string(what) + (std::this_thread::get_id() == into.mainThread ? " main" : " script");
    if (scopes.inputOwner == into.owner) {
        row += " keyed";
    }
    if (scopes.renderable == into.runtime && scopes.uiProvider == into.runtime) {
        row += " scoped";
    }
    into.add(row);
}

class PluginCapabilitiesOfARuntime : public Vorel::Testing::RuntimeFixture {
protected:
    PluginCapabilitiesOfARuntime() {
        runtime.setNativeModulesFactory(Vorel::NativeModuleHost::factory());
        made.runtime = &runtime;
    }

    // A module of the runtime's current host: the calls below act for it.
    void openModule() {
        // openModuleApi is reached through the concrete host type. The reference cast throws if
        // the runtime has another kind of host.
        api = &dynamic_cast<Vorel::NativeModuleHost&>(runtime.nativeModules()).openModuleApi("m");
        made.owner = api->ctx;
    }
    template <typename Table>
    const Table* table(const char* name, uint32_t version) {
        return static_cast<const Table*>(api->getCapability(api->ctx, name, version));
    }
    // Dereferences the lookup unchecked, as render does: the table must be available, so a module
    // has to be open and the scripts not shut down.
    const VorelScriptCapability& script() {
        return *table<VorelScriptCapability>("vorel.script", 1);
    }
    const VorelRenderCapability& render() {
        return *table<VorelRenderCapability>("vorel.render", 2);
    }

    void startWithProviders() {
        ASSERT_TRUE(start([this](Vorel::Scripting& owner) {
            owner.nativeModules().setCapability("vorel.render", 2, &providers.render);
            return true;
        }));
        // Opened after the start, on the host that now holds the render provider. This replaces a
        // module opened earlier.
        openModule();
    }

    // Called as a module's code calls, from any thread and outside its hooks.
    int32_t scheduleAsModule(void (*fn)(void*)) {
        // The user pointer is the fixture's Calls object, which the callbacks cast back through
        // callsOf.
        return script().schedule(script().ctx, fn, &made);
    }
    int32_t submitAsModule(void (*run)(void*)) {
        return render().submit(
            render().ctx, run, [](void* user) { note(user, "complete"); },
            [](void* user) { note(user, "cancel"); }, &made);
    }

    RecordingProviders providers;
    Calls made;
    const VorelPluginHostApi* api = nullptr;
};

TEST_F(PluginCapabilitiesOfARuntime, ScheduleRunsAtOnceOnTheScriptThreadAndQueuesFromOthers) {
    openModule();
    // Nothing runs scripts yet, so the function is refused, and "early" is missing from the rows
    // at the end.
    EXPECT_EQ(scheduleAsModule([](void* user) { note(user, "early"); }), 0);
    startWithProviders();
    EXPECT_EQ(onScriptThread([this](Vorel::Scripting&) {
                  // "at once" must be recorded before "returned", which proves that the function
                  // ran inside the call.
                  const int32_t result =
                      scheduleAsModule([](void* user) { note(user, "at once"); });
                  made.add("returned");
                  return result;
              }),
              1);
    EXPECT_EQ(scheduleAsModule([](void* user) { note(user, "queued"); }), 1);
    EXPECT_EQ(script().schedule(script().ctx, nullptr, &made), 0);
    ASSERT_TRUE(waitFor([&] { return made.has("queued script keyed scoped"); }));
    EXPECT_EQ(made.taken(),
              (CallRows{"at once script keyed scoped", "returned", "queued script keyed scoped"}));
}

TEST_F(PluginCapabilitiesOfARuntime, AThrowingScheduledFunctionIsReportedAsItsTask) {
    startWithProviders();
    const auto throwing = [](void*) { throw std::runtime_error("scheduled work broke"); };
    // The result is 1 although the function throws: its error goes to the log and not to the
    // caller. The immediate and the queued call each log the same row, hence the count of 2.
    EXPECT_EQ(onScriptThread([&](Vorel::Scripting&) { return scheduleAsModule(throwing); }), 1);
    EXPECT_EQ(scheduleAsModule(throwing), 1);
    const std::string row =
        "Script thread task failed [vorel.plugin.schedule]: scheduled work broke";
    ASSERT_TRUE(waitFor([&] {
        const CallRows errors = log.errors();
        return std::count(errors.begin(), errors.end(), row) == 2;
    }));
}

// Exactly one of complete and cancel follows each accepted submission.
TEST_F(PluginCapabilitiesOfARuntime, SubmittedRunsCompleteOrCancelOnTheScriptThread) {
    startWithProviders();
    // A submission without a cancel function is refused, since it could not be told that its run
    // was dropped.
    EXPECT_EQ(render().submit(
                  render().ctx, [](void*) {}, [](void*) {}, nullptr, &made),
              0);
    EXPECT_EQ(submitAsModule([](void* user) { note(user, "run"); }), 1);
    // The run is noted as "main" while this thread does nothing but wait, so waitFor has to work
    // off the queued tasks.
    ASSERT_TRUE(waitFor([&] { return made.has("complete script keyed scoped"); }));
    // The throwing run writes no row of its own; just its cancel shows up.
    EXPECT_EQ(submitAsModule([](void*) { throw std::runtime_error("run broke"); }), 1);
    ASSERT_TRUE(waitFor([&] { return made.has("cancel script keyed scoped"); }));
    EXPECT_EQ(made.taken(), (CallRows{"run main keyed scoped", "complete script keyed scoped",
                                      "cancel script keyed scoped"}));
}

TEST_F(PluginCapabilitiesOfARuntime, SubmissionsStillQueuedAreCancelledWhenTheQueueCloses) {
    startWithProviders();
    EXPECT_EQ(submitAsModule([](void* user) { note(user, "run"); }), 1);
    // Nothing has waited since the submission, so its run is still queued and gets cancelled. The
    // late one is refused with 0 and gets no cancel call, which leaves a single row.
    runtime.closeProcessThreadTasks();
    EXPECT_EQ(submitAsModule([](void* user) { note(user, "late run"); }), 0);
    ASSERT_TRUE(waitFor([&] { return made.has("cancel script keyed scoped"); }));
    EXPECT_EQ(made.taken(), CallRows{"cancel script keyed scoped"});
}

} // namespace
