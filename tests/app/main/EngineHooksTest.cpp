/*
 * Drives the main loop's hooks by hand, in the order each test needs, with real scripting,
 * compositor, UI and console objects around them. A tick drains main-side work, the demand checks
 * say whether a frame or update is due, render prepares and draws windows, and the post-render
 * step presents them, evaluates console lines and carries a restart forward. The hooks share the
 * loop state and the engine state, through which restart, quit and exit codes travel. Several
 * tests run a script thread beside the test thread, so waits are bounded and a lost wake fails the
 * test instead of hanging it.
 */
#include "app/main/EngineHooks.h"

#include "app/Console.h"
#include "app/main/MainLoopWake.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "native/NativeModuleHost.h"
#include "native/PluginLog.h"
#include "QuittingRawSession.h"
#include "scripting/RuntimeFixture.h"
#include "scripting/Scripting.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tesk::EngineHooks;
using Vorel::Engine;
using Vorel::Scripting;
using Vorel::Testing::runOnScriptThread;
using Vorel::Testing::waitUntil;

// Both ends of a pipe, closed with the object.
struct Pipe {
    // If pipe() fails, both ends stay -1 and the closes in the destructor just report a bad
    // descriptor.
    Pipe() {
        int ends[2];
        if (pipe(ends) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() {
        close(read);
        close(write);
    }
    int read = -1;
    int write = -1;
};

class EngineHooksTest : public ::testing::Test {
protected:
    EngineHooksTest() {
        // UI time comes from its own variable, apart from the frame time, so a test can tell which
        // of the two stamped a UI.
        registry.clock = [this] { return uiClockSeconds; };
        runtime.setNativeModulesFactory(Vorel::NativeModuleHost::factory());
    }
    // The script thread uses members of this fixture through bootstrap(), so it is stopped here,
    // before those members are destroyed.
    ~EngineHooksTest() override { runtime.stopScriptThread(); }

    // The map owns the window, so the returned reference is valid until a test clears the map. A
    // new window already wants a redraw; tests that need a quiet one must clear that first.
    Vorel::Window& addWindow(uint32_t id, int32_t width = 800, int32_t height = 600) {
        auto window = std::make_unique<Vorel::Window>();
        window->id = id;
        window->width = width;
        window->height = height;
        window->renderer = std::make_unique<Vorel::VulkanRenderer>();
        Vorel::Window& added = *window;
        compositor.windows.emplace(id, std::move(window));
        return added;
    }

    // The default size differs from the window's 800 by 600, which makes it visible whether
    // rendering resized the UI.
    std::shared_ptr<Vorel::UserInterface> addUi(uint32_t id, Point size = {100.0f, 50.0f}) {
        auto ui = std::make_shared<Vorel::UserInterface>(size);
        registry.windows.emplace(id, ui);
        return ui;
    }

    // at() throws when there is no UI for the id, so a missing one ends the test with an error
    // instead of creating an entry.
    Vorel::UserInterface& uiOf(uint32_t id) { return *registry.windows.at(id); }

    // The second argument is the pump that runs while the start is awaited; these tests need none.
    bool startScripts() {
        return runtime.startScriptThread([this](Scripting& owner) { return bootstrap(owner); }, {});
    }

    // The count is a total since the fixture was built, not since this call. False means that the
    // bound ran out first.
    bool waitForLines(int count) {
        std::unique_lock lock(linesMutex);
        return linesQueued.wait_for(lock, Vorel::Testing::generousWaitBound,
                                    [&] { return linesRead >= count; });
    }

    // Runs a wait that should end by itself; true when it had to be ended by
    // a wake of the guard's after the generous bound.
    bool neededRescue(const std::function<void()>& blockingWait) {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool rescued = false;
        std::thread guard([&] {
            // The guard sleeps until the wait has ended or the bound has passed. In the second
            // case it wakes the loop itself, so a lost wake becomes a failed expectation instead
            // of a hang.
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, Vorel::Testing::generousWaitBound, [&] { return done; })) {
                rescued = true;
                wake.wake();
            }
        });
        blockingWait();
        {
            // Setting the flag under the mutex closes the gap in which the guard has checked it
            // but does not sleep yet; a notification sent in that gap would be lost.
            std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_one();
        // The join comes before the read of rescued, so the guard's write is visible without an
        // atomic.
        guard.join();
        return rescued;
    }

    // Runs post-render hooks, as the loop does, until the predicate holds.
    bool loopUntil(const std::function<bool()>& predicate) {
        // An update merely marks a restart as pending. The hook that runs before each check is
        // what moves it on, so waiting for the predicate alone would not do.
        return waitUntil(runtime, [&] {
            hooks.postRender(time, alpha);
            return predicate();
        });
    }

    double time = 1.0;
    double alpha = 0.0;
    double uiClockSeconds = 0.5;
    std::atomic<int> quitRequests{0};
    // Counted on the script thread and read by the test thread, hence atomic.
    std::atomic<int> bootstraps{0};
    // The script thread's start step; counts its runs.
    std::function<bool(Scripting&)> bootstrapBody = [](Scripting&) { return true; };

    Vorel::Assets assets{""};
    Scripting runtime;
    Engine engine;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
    Pipe input;
    std::mutex linesMutex;
    std::condition_variable linesQueued;
    // Guarded by linesMutex, because the console's callback counts while the test thread waits.
    int linesRead = 0;
    // The console reads from the pipe, so tests type lines by writing to its other end. The second
    // callback counts the lines as they are queued.
    Console console{[] {},
                    [this] {
                        std::lock_guard lock(linesMutex);
                        ++linesRead;
                        linesQueued.notify_all();
                    },
                    input.read};
    Tesk::MainLoopWake wake;
    Tesk::LoopState state;
    // Declared last, so that everything it is built from exists before it and is destroyed after
    // it.
    EngineHooks hooks{state,
                      {runtime, engine, compositor, registry, console, wake,
                       [this] {
                           // The counter shows that the callback itself ran, which the engine
                           // state could not, since tests also set that directly.
                           ++quitRequests;
                           engine.state = Engine::QuitRequested;
                       },
                       [this](Scripting& owner) { return bootstrap(owner); }}};

private:
    // The first start and a restart both come through here, so one start followed by one restart
    // counts 2.
    bool bootstrap(Scripting& owner) {
        ++bootstraps;
        return bootstrapBody(owner);
    }
};

// ---- tick ----

TEST_F(EngineHooksTest, TickRunsQueuedMainSideWorkAndThenAsksForAFrame) {
    state.frameRequested = false;
    hooks.tick(time);
    // With nothing queued a tick must not ask for a frame, or an idle loop would keep drawing.
    EXPECT_FALSE(state.frameRequested);

    int ran = 0;
    runtime.enqueueMainThreadTask([&] { ++ran; });
    runtime.enqueueMainThreadPostSyncTask([&] { ++ran; });
    hooks.tick(time);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(state.frameRequested);
    // The tick was given 1.0 seconds, and the script clock counts in milliseconds.
    EXPECT_GE(runtime.scriptTimeNowMs(), 1000.0);
}

// A window without an output knows no refresh rate.
TEST_F(EngineHooksTest, TickKeepsItsTargetWhileNoWindowKnowsARefreshRate) {
    engine.targetFps = 30;
    hooks.tick(time);
    EXPECT_EQ(engine.targetFps, 30);
    // The window has no output, so there is still no rate to follow and the target set by hand
    // stays.
    addWindow(1);
    hooks.tick(time);
    EXPECT_EQ(engine.targetFps, 30);
}

TEST_F(EngineHooksTest, ARawSessionTakesTheTerminalAndCanAskToQuit) {
    hooks.tick(time);
    EXPECT_TRUE(console.readingEnabled());

    const auto session = std::make_shared<TeskTest::QuittingRawSession>();
    compositor.rawSession = session;
    hooks.tick(time);
    // A raw session needs the terminal for itself, so the tick turns the console's reading off.
    EXPECT_FALSE(console.readingEnabled());
    EXPECT_EQ(engine.state, Engine::Running);

    session->quit = true;
    hooks.tick(time);
    EXPECT_EQ(engine.state, Engine::QuitRequested);
    // A quit asked for by the session is a normal end, not a failure.
    EXPECT_EQ(state.loopExitCode, 0);
}

// ---- render ----

TEST_F(EngineHooksTest, FirstFrameOfAWindowCreatesItsUiAndDrawsIt) {
    Vorel::Window& window = addWindow(1, 800, 600);
    // A hundred days in: only a double still tells the quarter second.
    time = 100.0 * 86400.0 + 0.25;
    hooks.render(time, alpha);

    const auto& ui = uiOf(1);
    EXPECT_EQ(ui.outputSize, Point(800.0f, 600.0f));
    EXPECT_EQ(ui.designSize, Point(1920.0f, 1080.0f));
    EXPECT_EQ(ui.scaleMode, Vorel::UserInterface::UiScaleMode::Fixed);
    // The time is 8640000.25. Above 8388608 a float can hold whole numbers only, so the shader
    // time loses the quarter second while the frame time keeps it.
    EXPECT_EQ(window.renderer->frameTime, time);
    EXPECT_EQ(window.renderer->shaderTime, static_cast<float>(time));
    EXPECT_NE(window.uiStateHash, 0u);
    EXPECT_TRUE(window.needsPresent);
    EXPECT_FALSE(window.redrawWanted);
    // Without a Wayland surface there is no frame callback to wait for.
    EXPECT_FALSE(window.framePending);
    EXPECT_FALSE(state.frameRequested);
}

TEST_F(EngineHooksTest, AFrameRequestPreparesEveryWindowButDrawsNoneThatIsUnchanged) {
    std::vector<Vorel::Window*> windows{&addWindow(1), &addWindow(2)};
    hooks.render(time, alpha);
    for (auto* window : windows) {
        // Nothing presents the windows in this test, so the flag is cleared by hand; if it is up
        // later, a new draw raised it.
        window->needsPresent = false;
    }

    state.frameRequested = true;
    time = 4.0;
    hooks.render(time, alpha);
    for (auto* window : windows) {
        // The UI clock still reads 0.5, so 4.0 can only come from preparing the UI with the frame
        // time.
        EXPECT_EQ(uiOf(window->id).time, 4.0) << "prepared";
        EXPECT_FALSE(window->needsPresent) << "not drawn";
    }
}

TEST_F(EngineHooksTest, WithoutAReasonAWindowIsNeitherPreparedNorDrawn) {
    Vorel::Window& window = addWindow(1);
    hooks.render(time, alpha);
    window.needsPresent = false;

    uiClockSeconds = 1.25;
    time = 7.0;
    hooks.render(time, alpha);
    // 1.25 is the registry clock and 7.0 the frame time. Had the window been prepared, the UI
    // would carry 7.0.
    EXPECT_EQ(uiOf(1).time, 1.25) << "only stamped from the registry clock";
    EXPECT_FALSE(window.needsPresent);
}

TEST_F(EngineHooksTest, AZeroSizedWindowIsNotWaitedForAndKeepsItsUiSize) {
    Vorel::Window& window = addWindow(1, 0, 600);
    addUi(1, {100.0f, 50.0f});
    state.frameRequested = true;
    // The request alone would make a frame due for a ready window. One with no width does not
    // count as ready, so the loop does not keep running for it.
    EXPECT_FALSE(hooks.frameNeeded());

    hooks.render(time, alpha);
    // The UI keeps its 100 by 50 instead of taking over the window's width of 0.
    EXPECT_EQ(uiOf(1).outputSize, Point(100.0f, 50.0f));
    EXPECT_TRUE(window.needsPresent) << "a forced redraw still draws it";
}

TEST_F(EngineHooksTest, WindowsThatCannotDrawAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(Vorel::Window&)> change;
    };
    const Case cases[] = {
        {"no renderer", [](Vorel::Window& w) { w.renderer.reset(); }},
        {"not presentable", [](Vorel::Window& w) { w.presentable = false; }},
        {"rendering disabled", [](Vorel::Window& w) { w.renderingEnabled = false; }},
    };
    for (const auto& c : cases) {
        compositor.windows.clear();
        Vorel::Window& window = addWindow(1);
        c.change(window);
        // The request gives the loop a reason to draw, so what holds it back is the change made by
        // the case.
        state.frameRequested = true;
        EXPECT_FALSE(hooks.frameNeeded()) << c.name;
        hooks.render(time, alpha);
        // The window was skipped before a UI was created for it.
        EXPECT_FALSE(registry.windows.contains(1)) << c.name;
        EXPECT_FALSE(window.needsPresent) << c.name;
    }
}

TEST_F(EngineHooksTest, UisOfWindowsThatWentAwayAreRemoved) {
    addWindow(1);
    addUi(1);
    // No window has the id 9, so this UI has lost its owner.
    addUi(9);
    hooks.render(time, alpha);
    EXPECT_TRUE(registry.windows.contains(1));
    EXPECT_FALSE(registry.windows.contains(9));
}

// ---- the demand schedule ----

TEST_F(EngineHooksTest, AFrameIsNeededForAnyReasonOfAReadyWindow) {
    struct Case {
        const char* name;
        std::function<void(Vorel::Window&, Vorel::UserInterface&)> reason;
    };
    const Case cases[] = {
        {"frame requested", [this](auto&, auto&) { state.frameRequested = true; }},
        {"redraw wanted", [](auto& w, auto&) { w.redrawWanted = true; }},
        {"needs present", [](auto& w, auto&) { w.needsPresent = true; }},
        {"animation", [](auto&, auto& ui) { ui.animationNeedsFrame = true; }},
        {"scrolling", [](auto&, auto& ui) { ui.scrollNeedsFrame = true; }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh window and UI, or the reason set by the case before would
        // still count.
        compositor.windows.clear();
        registry.windows.clear();
        state.frameRequested = false;
        Vorel::Window& window = addWindow(1);
        // A new window wants a redraw, which would be a reason by itself and hide the one under
        // test.
        window.redrawWanted = false;
        auto ui = addUi(1);
        // The check before the change shows that the reason under test is what makes the
        // difference.
        EXPECT_FALSE(hooks.frameNeeded()) << c.name;
        c.reason(window, *ui);
        EXPECT_TRUE(hooks.frameNeeded()) << c.name;
    }
}

TEST_F(EngineHooksTest, FrameNeededStampsTheUiTime) {
    addWindow(1);
    addUi(1);
    uiClockSeconds = 8.5;
    // Called for its side effect on the UI, so the result is not looked at.
    hooks.frameNeeded();
    EXPECT_EQ(uiOf(1).time, 8.5);
}

TEST_F(EngineHooksTest, ARestartRequestTurnsIntoAPendingRestart) {
    EXPECT_FALSE(hooks.periodicUpdatesNeeded());
    engine.state = Engine::ScriptRestartRequested;
    EXPECT_TRUE(hooks.periodicUpdatesNeeded());
    hooks.update(1.0 / 30, time);
    EXPECT_TRUE(state.restartPending);
    EXPECT_EQ(engine.state, Engine::Running);
    EXPECT_FALSE(hooks.periodicUpdatesNeeded());

    // The second half checks the reverse: a quit request must pass through an update unchanged and
    // must not start a restart.
    state.restartPending = false;
    engine.state = Engine::QuitRequested;
    hooks.update(1.0 / 30, time);
    EXPECT_FALSE(state.restartPending);
    EXPECT_EQ(engine.state, Engine::QuitRequested);
}

// The script thread times its timers itself; the loop sleeps through them.
TEST_F(EngineHooksTest, ScriptTimersSetTheLoopNoDeadline) {
    EXPECT_EQ(hooks.nextDeadline(), std::numeric_limits<double>::infinity());
    runtime.initializeRuntime();
    runtime.executePendingJobs();
    runtime.context().eval("setTimeout(() => {}, 50)", "<test>");
    // Confirms that a timer really is set, since otherwise an infinite deadline would prove
    // nothing. The script clock still stands at 0, so a delay of 50 ms falls due at 50.
    ASSERT_EQ(runtime.nextTimerFireTimeMs(), 50.0);
    EXPECT_EQ(hooks.nextDeadline(), std::numeric_limits<double>::infinity());
}

// Main-side work queued at any moment between the tick's drain and the end of
// the wait (by the script thread, say) must end the wait: a lost wake would
// leave the loop blocked with the work queued. Each case queues the task at
// another point; the guard wakes a loop that blocked anyway and the test fails.
TEST_F(EngineHooksTest, WorkQueuedAroundTheWaitIsNeverSleptOver) {
    // Connects the queue to the wait: queueing main-side work calls this, and the wake ends a
    // blocked wait.
    runtime.setMainThreadWakeCallback([this] { wake.wake(); });
    enum class When { BeforeTheWait, FromAnotherThreadDuringIt };
    for (const When when : {When::BeforeTheWait, When::FromAnotherThreadDuringIt}) {
        SCOPED_TRACE(static_cast<int>(when));
        hooks.tick(time);
        int ran = 0;
        const auto queue = [&] { runtime.enqueueMainThreadTask([&ran] { ++ran; }); };
        std::thread producer;
        if (when == When::BeforeTheWait) {
            queue();
        } else {
            producer = std::thread(queue);
        }
        // The wait has no time limit, so something has to wake it. When the work was queued first,
        // the wake must be remembered until the wait begins.
        EXPECT_FALSE(neededRescue([&] { hooks.wait(std::nullopt); }));
        if (producer.joinable()) {
            producer.join();
        }
        // Runs the queued task while the counter it refers to is still in scope.
        hooks.tick(time);
        EXPECT_EQ(ran, 1);
    }
}

TEST_F(EngineHooksTest, IdleWaitEndsOnAWakeAndDrainsIt) {
    // The wake comes before the wait, so the wait must find it and return at once.
    wake.wake();
    hooks.wait(std::nullopt);
    pollfd entry{wake.descriptor(), POLLIN, 0};
    // Zero means that nothing is left to read. A wake left in the descriptor would end the next
    // wait at once, and the loop would spin instead of sleeping.
    EXPECT_EQ(poll(&entry, 1, 0), 0);
    // A limit of 0.0 returns without a wake.
    hooks.wait(0.0);
}

// Calls and their replies cross between the threads, and each side sleeps
// whenever it runs out of work. A wake lost on either side would stop the
// calls: every wait of the loop must be ended by a wake, long before the bound.
TEST_F(EngineHooksTest, ManyRoundTripsLoseNoWake) {
    runtime.setMainThreadWakeCallback([this] { wake.wake(); });
    std::atomic<bool> finished{false};
    bootstrapBody = [&finished](Scripting& owner) {
        const qjs::Value global = owner.context().global();
        global.setProperty("call", qjs::newFunction(owner.contextHandle(), "call", [&owner] {
                               return owner.enqueueAsyncTask(
                                   [] { return Vorel::AsyncResult::success(int32_t{1}); });
                           }));
        global.setProperty("finish",
                           qjs::newFunction(owner.contextHandle(), "finish", [&finished, &owner] {
                               finished = true;
                               // Setting the flag does not end a wait. Without this wake the last
                               // wait would run to its bound and fail the assertion below.
                               owner.wakeMainThread();
                           }));
        return true;
    };
    ASSERT_TRUE(startScripts());
    // The script awaits each of the 2000 calls before making the next, so both sides run out of
    // work again and again, and each gap is a chance to lose a wake.
    runtime.enqueueScriptThreadTask(
        [](Scripting& owner) {
            owner.context().eval(
                "(async () => { for (let i = 0; i < 2000; i++) { await call(); } finish(); })()",
                "<test>");
        },
        "test.calls", true);
    const std::chrono::duration<double> bound = Vorel::Testing::generousWaitBound;
    while (!finished) {
        hooks.tick(time);
        const auto waited = std::chrono::steady_clock::now();
        // The bound keeps a lost wake from hanging the test; the time measured around the wait
        // then tells a wake from a timeout.
        hooks.wait(bound.count());
        ASSERT_LT(std::chrono::steady_clock::now() - waited, bound) << "a wake was lost";
    }
}

// ---- after the frame ----

TEST_F(EngineHooksTest, ConsoleLinesAreEvaluatedUpToAnEmptyLine) {
    // The runtime is set up on the test thread and no script thread is started, so the test may
    // use the context directly.
    runtime.initializeRuntime();
    const std::string lines = "globalThis.seen = 'a'\n\nglobalThis.seen += 'b'\n";
    ASSERT_EQ(write(input.write, lines.data(), lines.size()), ssize_t(lines.size()));
    // All three lines, the empty one included, must be queued before the first hook runs.
    // Otherwise it could stop for lack of input and not because of the empty line.
    ASSERT_TRUE(waitForLines(3));
    const auto seen = [this] {
        runtime.executePendingJobs();
        return runtime.context().eval("String(globalThis.seen)", "<test>").toString();
    };

    // The first run evaluates the line before the empty one and stops there; the next run takes up
    // the rest, which turns "a" into "ab".
    hooks.postRender(time, alpha);
    EXPECT_EQ(seen(), "a");
    hooks.postRender(time, alpha);
    EXPECT_EQ(seen(), "ab");
    runtime.clearState();
}

// The renderer was never brought up, so the frame stays pending.
TEST_F(EngineHooksTest, PostRenderPresentsDrawnWindows) {
    Vorel::Window& window = addWindow(1);
    Vorel::Window& undrawn = addWindow(2);
    window.needsPresent = true;
    hooks.postRender(time, alpha);
    EXPECT_TRUE(window.lastResultValid);
    EXPECT_TRUE(window.needsPresent);
    EXPECT_FALSE(undrawn.lastResultValid);
}

// ---- stopping and restarting the scripts ----

TEST_F(EngineHooksTest, ShutdownReadyStopsTheScriptsOnItsFirstCall) {
    ASSERT_TRUE(startScripts());
    addUi(1);
    // The first call starts the stop and later calls report when it is done, so the hook is polled
    // until it returns true.
    ASSERT_TRUE(waitUntil(runtime, [this] { return hooks.shutdownReady(); }));
    EXPECT_TRUE(state.shutdownStarted);
    EXPECT_TRUE(registry.windows.empty());
    EXPECT_FALSE(runtime.isScriptThreadRunning());
    EXPECT_EQ(state.loopExitCode, 0);
}

TEST_F(EngineHooksTest, RestartStartsTheScriptsAgainAndRaisesReady) {
    // The same body serves the first start and the restart, so the handler is registered anew in
    // the restarted scripts.
    bootstrapBody = [](Scripting& owner) {
        owner.eventsModule();
        owner.context().eval(
            "import { on } from 'Vorel/Event';"
            "on('ready', () => { globalThis.readyCount = (globalThis.readyCount || 0) + 1; });",
            "<test>", JS_EVAL_TYPE_MODULE);
        return true;
    };
    ASSERT_TRUE(startScripts());
    engine.state = Engine::ScriptRestartRequested;
    hooks.update(1.0 / 30, time);
    ASSERT_TRUE(loopUntil([this] { return !state.restartPending; }));

    EXPECT_EQ(bootstraps, 2);
    EXPECT_TRUE(runtime.isScriptThreadRunning());
    // The context belongs to the script thread now, so the value is read there. A count of 1 means
    // that ready was raised once for the restarted scripts.
    EXPECT_EQ(
        runOnScriptThread(
            runtime,
            [](Scripting& owner) {
                return owner.context().eval("String(globalThis.readyCount)", "<test>").toString();
            }),
        "1");
}

TEST_F(EngineHooksTest, AQuitDuringARestartEndsTheRestart) {
    ASSERT_TRUE(startScripts());
    engine.state = Engine::ScriptRestartRequested;
    hooks.update(1.0 / 30, time);
    ASSERT_TRUE(waitUntil(runtime, [this] { return hooks.shutdownReady(); }));
    // A restart still in force would start the scripts again here, and the bootstrap count would
    // rise to 2.
    hooks.postRender(time, alpha);
    EXPECT_EQ(bootstraps, 1);
    EXPECT_FALSE(runtime.isScriptThreadRunning());
}

TEST_F(EngineHooksTest, AQuitDuringARestartAbortsABootstrapStuckInALoop) {
    ASSERT_TRUE(startScripts());
    std::atomic<bool> stuck{false};
    // Replaced after the first start has succeeded, so it is the restart's bootstrap that hangs.
    bootstrapBody = [&](Scripting& owner) {
        stuck = true;
        stuck.notify_all();
        owner.context().eval("for (;;) {}", "<test>");
        return true;
    };
    // As SIGINT does, from another thread while the main thread waits for the start.
    std::jthread quit([&] {
        // Blocks until the second bootstrap has begun. The quit therefore comes after the restart
        // request set below and cannot be overwritten by it.
        stuck.wait(false);
        engine.state = Engine::QuitRequested;
    });
    engine.state = Engine::ScriptRestartRequested;
    hooks.update(1.0 / 30, time);
    // The loop can end only if the hook notices the quit while it waits for the start and
    // interrupts the endless script.
    ASSERT_TRUE(loopUntil([this] { return !state.restartPending; }));

    EXPECT_EQ(bootstraps, 2);
    EXPECT_FALSE(runtime.isScriptThreadRunning());
    EXPECT_EQ(engine.state, Engine::QuitRequested);
    // The aborted start has left no script thread running, so a single call is enough.
    EXPECT_TRUE(hooks.shutdownReady());
}

TEST_F(EngineHooksTest, AScriptThreadEndingOnItsOwnQuitsWithExitCode1) {
    // Installed before the start, so that an end soon after it is noticed too.
    hooks.watchScriptThreadEnd();
    ASSERT_TRUE(startScripts());
    runtime.enqueueScriptThreadTask(
        [](Scripting& owner) {
            // No engine allocation succeeds from here on, so building the
            // preRender payload fails inside the script loop itself.
            JS_SetMemoryLimit(JS_GetRuntime(owner.contextHandle()), 1);
            owner.requestPreRenderTick(1, 0.0, 0.0, {}, {}, {});
        },
        "test.exhaust", true);
    ASSERT_TRUE(waitUntil(runtime, [this] { return quitRequests == 1; }));
    ASSERT_TRUE(waitUntil(runtime, [this] { return hooks.shutdownReady(); }));
    // An end that nobody asked for counts as a failure, unlike the ordinary quits above, which
    // leave 0.
    EXPECT_EQ(state.loopExitCode, 1);
}

TEST_F(EngineHooksTest, AStoppedScriptThreadIsNoUnexpectedEnd) {
    hooks.watchScriptThreadEnd();
    ASSERT_TRUE(startScripts());
    ASSERT_TRUE(waitUntil(runtime, [this] { return hooks.shutdownReady(); }));
    // The watch is installed here too, but a stop made by the shutdown hook must not be reported
    // as an unexpected end.
    EXPECT_EQ(quitRequests, 0);
    EXPECT_EQ(state.loopExitCode, 0);
}

// ---- start-up ----

TEST_F(EngineHooksTest, AQuitDuringStartAbortsABootstrapStuckInALoop) {
    bootstrapBody = [](Scripting& owner) {
        owner.context().eval("for (;;) {}", "<test>");
        return true;
    };
    // The quit is already set when the start begins. The pump, which runs while the start is
    // awaited, has to see it and interrupt the loop, or the start would not return.
    engine.state = Engine::QuitRequested;
    EXPECT_FALSE(
        runtime.startScriptThread([this](Scripting& owner) { return bootstrapBody(owner); },
                                  [this] { hooks.startupPump(); }));
    EXPECT_TRUE(state.startAborted);
    EXPECT_EQ(state.startExitCode, 0);
}

TEST_F(EngineHooksTest, ARawSessionAskingToQuitAbortsTheStart) {
    const auto session = std::make_shared<TeskTest::QuittingRawSession>();
    compositor.rawSession = session;
    hooks.startupPump();
    // A session that does not ask to quit lets the start go on, though it already takes the
    // terminal from the console.
    EXPECT_FALSE(state.startAborted);
    EXPECT_FALSE(console.readingEnabled());

    session->quit = true;
    hooks.startupPump();
    EXPECT_TRUE(state.startAborted);
    EXPECT_EQ(state.startExitCode, 0);
}

// ---- native modules ----

class EngineHooksWithModules : public EngineHooksTest {
protected:
    EngineHooksWithModules() {
        bootstrapBody = [](Scripting& owner) {
            // Set in the bootstrap, so that the runtime of a restart gets the search path again
            // and can import the same modules.
            owner.nativeModules().setSearchPaths({TESK_TEST_PLUGIN_DIR});
            return true;
        };
    }

    bool import(const std::string& module) {
        // Modules are loaded on the script thread. The name is captured by value, so the task
        // holds its own copy.
        return runOnScriptThread(runtime, [module](Scripting& owner) {
            return owner.nativeModules().load(owner.contextHandle(),
                                              ("Module/" + module).c_str()) != nullptr;
        });
    }

    // The module's lines without its update and solve steps.
    std::vector<std::string> stepsOf(const std::string& module) const {
        std::vector<std::string> kept;
        // Lines have the form module, step, thread, as in "counter destroy main". The space after
        // the name keeps a module whose name merely begins the same way out of the result.
        for (const std::string& line : log.lines()) {
            if (line.starts_with(module + " ") && !line.ends_with(" scriptUpdate other") &&
                !line.ends_with(" engineSolve main")) {
                kept.push_back(line);
            }
        }
        return kept;
    }

    Vorel::Testing::PluginLog log;
};

// Frames keep coming for a module's render hooks, but an unchanged window is
// drawn only on a redraw request; updates come only for update hooks.
TEST_F(EngineHooksWithModules, ModulesDecideUpdatesAndFramesAndMeetEveryConsideredWindow) {
    ASSERT_TRUE(startScripts());
    std::vector<Vorel::Window*> windows{&addWindow(1), &addWindow(2)};
    hooks.render(time, alpha);
    for (auto* window : windows) {
        window->needsPresent = false;
    }
    // Both windows are quiet and no module is loaded, so whatever changes below comes from the
    // imports.
    EXPECT_FALSE(hooks.periodicUpdatesNeeded());
    EXPECT_FALSE(hooks.frameNeeded());

    ASSERT_TRUE(import("renderonly"));
    EXPECT_FALSE(hooks.periodicUpdatesNeeded());
    EXPECT_TRUE(hooks.frameNeeded());
    windows[0]->redrawWanted = true;
    hooks.render(time, alpha);
    EXPECT_TRUE(windows[0]->needsPresent) << "drawn on request";
    EXPECT_FALSE(windows[1]->needsPresent) << "unchanged";
    // Two renderBegin lines for one drawn window: the hook runs for each window considered, not
    // just for those drawn.
    EXPECT_EQ(stepsOf("renderonly"),
              (std::vector<std::string>{"renderonly integrate other", "renderonly renderBegin main",
                                        "renderonly renderBegin main"}));

    ASSERT_TRUE(import("counter"));
    EXPECT_TRUE(hooks.periodicUpdatesNeeded());
    hooks.update(1.0 / 30, time);
    hooks.solve(1.0 / 30);
    // The script update happens on the script thread, so it has to be waited for. The solve step
    // runs inside the call on the main thread and can be checked at once.
    EXPECT_TRUE(waitUntil(runtime, [&] { return log.has("counter scriptUpdate other"); }));
    EXPECT_TRUE(log.has("counter engineSolve main"));
}

// The old runtime's modules are shut down and their libraries closed before
// the scripts start again.
TEST_F(EngineHooksWithModules, ARestartClosesTheModulesBeforeTheScriptsStartAgain) {
    ASSERT_TRUE(startScripts());
    ASSERT_TRUE(import("counter"));
    engine.state = Engine::ScriptRestartRequested;
    hooks.update(1.0 / 30, time);
    ASSERT_TRUE(loopUntil([this] { return !state.restartPending; }));

    EXPECT_EQ(bootstraps, 2);
    // The order matters: the module's script side ends on the script thread first, then its engine
    // side is shut down and destroyed on the main thread, and the library is unloaded last, when
    // none of its code is needed any more.
    EXPECT_EQ(stepsOf("counter"),
              (std::vector<std::string>{"counter integrate other", "counter shutdownScript other",
                                        "counter shutdownEngine main", "counter destroy main",
                                        "counter unload main"}));
    // The restarted scripts can load the module again after its library was closed.
    EXPECT_TRUE(import("counter"));
}

} // namespace
