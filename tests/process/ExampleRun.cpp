/*
 * Runs an example as a compositor script and turns its end into checks. Both finishing methods end
 * the run through finish, so input and pixel checks have to come before them.
 */
#include "ExampleRun.h"

#include "ExampleFiles.h"
#include "LogRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

// Delegates so that one reading of the files serves both as script and as assets.
ExampleRun::ExampleRun(const std::string& name, const TeskTest::CompositorOptions& options,
                       const std::string& nativeModuleDir)
    : ExampleRun(exampleFiles(name), options, nativeModuleDir) {}

// An example without index.js at its top throws here, before anything starts.
ExampleRun::ExampleRun(const AssetDirectory::Files& files,
                       const TeskTest::CompositorOptions& options,
                       const std::string& nativeModuleDir)
    : CompositorScriptRun(files.at("index.js"), options, {}, nativeModuleDir, {}, files) {}

std::vector<std::string> ExampleRun::finishRows() {
    const TeskProcess::Outcome outcome = finish();
    EXPECT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    const std::vector<std::string> rows = logRowsOf(outcome.output);
    EXPECT_EQ(troubleRows(rows), std::vector<std::string>{}) << outcome.output << outcome.errors;
    // Rows of other levels are dropped and the order is kept.
    std::vector<std::string> info;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(info),
                 [](const std::string& row) { return row.starts_with("[ info ]"); });
    return info;
}

void ExampleRun::finishWith(const std::vector<std::string>& expected) {
    EXPECT_EQ(finishRows(), expected);
}
