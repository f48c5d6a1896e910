#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Vorel {

// The main-thread loop: clock, run state and the hooks the application installs.
class Engine {
public:
    using Clock = std::chrono::steady_clock;
    using ClockSource = std::function<Clock::time_point()>;

    // Internal run states; 0, 2 and 5 behave as running.
    enum RunState : int32_t {
        RenderingSuspended = 1,
        Running = 3,
        UpdatesSuspended = 4,
        ScriptRestartRequested = 6,
        QuitRequested = 7,
    };

    // What the demand-driven loop needs to know of the world outside it.
    struct DemandSchedule {
        std::function<bool()> frameNeeded;
        std::function<bool()> periodicUpdatesNeeded;
        // Engine seconds at which something becomes due; not finite means none.
        std::function<double()> nextDeadline;
        // Blocks until an event arrives or the timeout (seconds) passes.
        std::function<void(std::optional<double>)> wait;
    };

    // The clock is injectable so that the loop can be driven by tests.
    explicit Engine(ClockSource clock = &Clock::now);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void initialize() {}
    void cleanUp() {}

    double getTime() const { return time; }
    void resetTime();

    void update(double& step, double& time);
    void solve(double& step);
    void render(double& time, double& alpha);

    void runOnDemand(const DemandSchedule& schedule);
    void run();

    std::function<void(double&)> tickHook = [](double&) {};
    std::function<void(double&, double&)> renderHook = [](double&, double&) {};
    std::function<void(double&, double&)> postRenderHook = [](double&, double&) {};
    std::function<void(double&)> solveHook = [](double&) {};
    std::function<void(double&, double&)> updateHook = [](double&, double&) {};
    std::function<bool()> shutdownReady = [] { return true; };
    std::function<void()> cleanupHook = [] {};

    int64_t updateMicros = 0;
    int64_t solveMicros = 0;
    int64_t renderMicros = 0;

    double time = 0.0;
    Clock::time_point timeReference;
    double alpha = 0.0;
    std::atomic<int32_t> state{Running};
    int32_t targetFps = 60;
    std::string name = "engine";

private:
    // Where the demand-driven loop stands between iterations.
    struct DemandCursor {
        Clock::time_point reference;
        double nextUpdate;
        double nextFrame;
    };

    bool isState(int32_t expected) const { return state.load() == expected; }
    bool quitConfirmed();

    bool runDemandIteration(const DemandSchedule& schedule, DemandCursor& cursor);
    Clock::time_point advanceClock(Clock::time_point reference);
    void tick();
    double updateIfDue(const DemandSchedule& schedule, double nextUpdate);
    double renderIfDue(const DemandSchedule& schedule, double& nextFrame);
    double frameInterval() const;
    void rebaseClock(DemandCursor& cursor, Clock::time_point now, double updateCandidate,
                     double timeBeforeFrame);
    double earliestDeadline(const DemandSchedule& schedule, DemandCursor& cursor);
    std::optional<double> waitTimeout(double deadline, Clock::time_point reference) const;

    // The fixed-step loop's accumulators, in whole microseconds.
    struct FixedStepAccumulators {
        int64_t update = 0;
        int64_t solve = 0;
        int64_t stats = 0;
        int64_t frame = 0;
    };

    bool runFixedIteration(FixedStepAccumulators& acc, Clock::time_point& last);
    void accumulateElapsed(FixedStepAccumulators& acc, int64_t delta, bool renderingSuspended);
    template <class Step>
    void runFixedSteps(int64_t& accumulator, int64_t& micros, const char* scopeName, Step step);
    void updateAlpha(int64_t& solveAccumulator);
    bool fixedFrameDue(int64_t frameAccumulator) const;
    void renderFixedFrame(FixedStepAccumulators& acc);
    void closeStatsWindow(FixedStepAccumulators& acc);
    template <class Call>
    void addDuration(int64_t& micros, Call call);

    ClockSource clock;
};

} // namespace Vorel
