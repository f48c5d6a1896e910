#pragma once

// What the test plugins write: one "NAME HOOK THREAD" line per call, into a
// file of the test's own named by TESK_TEST_PLUGIN_LOG.

#include "assets/AssetFixtureFiles.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Vorel::Testing {

class PluginLog {
public:
    PluginLog() { setenv("TESK_TEST_PLUGIN_LOG", path().c_str(), 1); }
    ~PluginLog() { unsetenv("TESK_TEST_PLUGIN_LOG"); }
    PluginLog(const PluginLog&) = delete;
    PluginLog& operator=(const PluginLog&) = delete;

    std::vector<std::string> lines() const {
        std::vector<std::string> read;
        std::ifstream file(path());
        for (std::string line; std::getline(file, line);) {
            read.push_back(line);
        }
        return read;
    }

    bool has(const std::string& line) const {
        for (const std::string& written : lines()) {
            if (written == line) {
                return true;
            }
        }
        return false;
    }

private:
    std::string path() const { return (scratch.path() / "plugins.log").string(); }

    ScratchDirectory scratch;
};

// Where the suite's plugins are built.
inline std::string pluginPath(const std::string& name) {
    return std::string(TESK_TEST_PLUGIN_DIR) + "/libvr-" + name + ".so";
}

// Whether the process still has the plugin's library loaded.
inline bool pluginLoaded(const std::string& name) {
    void* handle = dlopen(pluginPath(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

} // namespace Vorel::Testing
