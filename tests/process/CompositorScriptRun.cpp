#include "CompositorScriptRun.h"

#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// As long as a test may take on a loaded machine; a frame comes long before.
constexpr auto pixelBound = std::chrono::seconds(60);

AssetDirectory::Files withScript(AssetDirectory::Files files, const std::string& script) {
    files["index.js"] = script;
    return files;
}

} // namespace

CompositorScriptRun::CompositorScriptRun(const std::string& script,
                                         const TeskTest::CompositorOptions& options,
                                         const std::string& faults,
                                         const std::string& nativeModuleDir,
                                         const std::vector<std::string>& furtherArguments,
                                         const AssetDirectory::Files& besideScript)
    : compositor(options)
    , layer(faults)
    , assets(withScript(besideScript, script)) {
    compositor.exportEnvironment();
    std::vector<std::string> arguments{"-m", assets.path().string()};
    if (!nativeModuleDir.empty()) {
        arguments.insert(arguments.end(), {"-n", nativeModuleDir});
    }
    arguments.insert(arguments.end(), furtherArguments.begin(), furtherArguments.end());
    process.emplace(TESK_EXECUTABLE, arguments, "");
}

bool CompositorScriptRun::waitForRow(const std::string& text) {
    return process->waitForOutput(text);
}

const std::string& CompositorScriptRun::outputSoFar() const {
    return process->outputSoFar();
}

bool CompositorScriptRun::waitForPixel(int x, int y, uint32_t colour, int levels) {
    const auto bound = std::chrono::steady_clock::now() + pixelBound;
    while (!coloursNear(control().pixel(x, y), colour, levels)) {
        if (std::chrono::steady_clock::now() > bound) {
            return false;
        }
        // The next frame is the compositor's to show; ask again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void CompositorScriptRun::interrupt() {
    process->sendSignal(SIGINT);
}

TeskProcess::Outcome CompositorScriptRun::finish() {
    TeskProcess::Outcome outcome = process->finish();
    // Every script here quits by itself; any other end (a sanitizer's report
    // at exit included) is a fault of the run, whatever its rows said.
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    return outcome;
}
