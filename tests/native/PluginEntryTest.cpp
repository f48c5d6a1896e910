/*
 * Checks that an entry keeps a hook call and the engine shutdown apart when they come from two
 * threads. One thread is held inside scriptUpdate while another calls stopEngine, and the recorded
 * rows show which finished first.
 */
#include "native/PluginEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A hook in progress on one thread while another shuts the module down.
struct HookInFlight {
    void add(const std::string& row) {
        std::lock_guard lock(mutex);
        rows.push_back(row);
    }
    bool has(const std::string& row) {
        std::lock_guard lock(mutex);
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }

    std::promise<void> entered;
    std::promise<void> release;
    // Initialised from release, so it must be declared after it.
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> rows;
};

HookInFlight& inFlight(void* user) {
    return *static_cast<HookInFlight*>(user);
}

TEST(PluginEntry, EngineShutdownWaitsForTheHookInProgressAndStopsLaterOnes) {
    HookInFlight state;
    VorelPluginInstance instance{};
    instance.version = 2;
    instance.user = &state;
    instance.scriptUpdate = [](void* user, const VorelPluginUpdate*) {
        inFlight(user).entered.set_value();
        inFlight(user).released.wait();
        inFlight(user).add("update returns");
    };
    instance.shutdownEngine = [](void* user) {
        // The argument is evaluated first, so has gives the mutex back before add locks it.
        inFlight(user).add(inFlight(user).has("update returns") ? "engine shut down"
                                                                : "engine shut down too early");
    };
    Vorel::PluginEntry entry(nullptr, &instance, &state, "waiting");
    const VorelPluginUpdate update{1.0, 1.0 / 30.0};
    std::thread scriptThread([&] {
        entry.call("scriptUpdate",
                   [&](VorelPluginInstance& called) { called.scriptUpdate(called.user, &update); });
    });
    // Without this wait stopEngine could come first, and the hook would not run at all.
    state.entered.get_future().wait();

    std::thread mainThread([&] {
        state.add("stopping");
        // Returns once the hook has finished; the caller then runs the shutdown hook itself.
        VorelPluginInstance* stopped = entry.stopEngine();
        ASSERT_EQ(stopped, &instance);
        stopped->shutdownEngine(stopped->user);
    });
    while (!state.has("stopping")) {
        std::this_thread::yield();
    }
    state.release.set_value();
    mainThread.join();
    scriptThread.join();

    // Both threads are joined, so the rows can be read without the lock.
    EXPECT_EQ(state.rows,
              (std::vector<std::string>{"stopping", "update returns", "engine shut down"}));
    bool calledAfterwards = false;
    entry.call("engineSolve", [&](VorelPluginInstance&) { calledAfterwards = true; });
    EXPECT_FALSE(calledAfterwards);
    // Each stage hands out the instance once and null afterwards, so its hook cannot run twice.
    EXPECT_EQ(entry.stopEngine(), nullptr);
    EXPECT_EQ(entry.finish(), &instance);
    EXPECT_EQ(entry.finish(), nullptr);
}

} // namespace
