#pragma once

#include "AssetDirectory.h"
#include "CompositorScriptRun.h"

#include <cstdint>
#include <string>
#include <vector>

// One of examples/ run as a test script, its files beside it, and the
// colours the examples share.
class ExampleRun : public CompositorScriptRun {
public:
    // The native modules of nativeModuleDir, when given, are the example's to import.
    explicit ExampleRun(const std::string& name, const TeskTest::CompositorOptions& options = {},
                        const std::string& nativeModuleDir = {});

    // Ends the run, checks it logged no warning or error, and gives its info rows.
    std::vector<std::string> finishRows();
    // The same, checking the info rows are `expected`.
    void finishWith(const std::vector<std::string>& expected);

    // How far a drawn colour may stray from the one given.
    static constexpr int levels = 4;
    static constexpr uint32_t textColour = 0xcdd6f4;
    static constexpr uint32_t accentColour = 0x89b4fa;

private:
    ExampleRun(const AssetDirectory::Files& files, const TeskTest::CompositorOptions& options,
               const std::string& nativeModuleDir);
};
