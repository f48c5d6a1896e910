/*
 * Turns on the Khronos validation layer through environment variables and reads back what it wrote
 * to a log file. The settings and the log sit in one directory per process, made on first use.
 * Each ValidationLog notes the size of the log when it is made and later returns only the text
 * after that point. Objects that overlap must be destroyed in reverse order, as each one restores
 * the values it found.
 */
#include "tests/support/vulkan/ValidationLog.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace TeskTest {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A variable that was unset is removed again, not left as an empty string.
void restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// The folder of the settings and of the log, for the process's lifetime.
class LogDirectory {
public:
    LogDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tesk-validation-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no directory for the validation log");
        path = pattern;
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before the path is handed to the loader.
        std::ofstream(path + "/vk_layer_settings.txt")
            << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
            << "khronos_validation.log_filename = " << logFile() << "\n"
            << "khronos_validation.report_flags = error,warn,perf\n";
    }
    ~LogDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string logFile() const { return path + "/log.txt"; }

    std::string path;
};

// The static object is built on the first call and removes its directory when the process exits
// normally.
const LogDirectory& logDirectory() {
    static const LogDirectory directory;
    return directory;
}

std::streamoff logSize() {
    std::error_code missing;
    const auto size = std::filesystem::file_size(logDirectory().logFile(), missing);
    // Before the layer has created the log there is no file, and the start is 0.
    return missing ? 0 : static_cast<std::streamoff>(size);
}

} // namespace

ValidationLog::ValidationLog()
    : start_(logSize())
    , savedLayers_(variable("VK_INSTANCE_LAYERS"))
    , savedSettings_(variable("VK_LAYER_SETTINGS_PATH")) {
    // Kept loaded, so that LeakSanitizer can tell the layer's own leaks
    // apart (VulkanLayerInstance.cpp suppresses them).
    dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
    // The layer is added at the end, so layers already listed stay nearer the application: "A"
    // becomes "A:VK_LAYER_KHRONOS_validation".
    std::string layers = savedLayers_ && !savedLayers_->empty() ? *savedLayers_ + ":" : "";
    setenv("VK_INSTANCE_LAYERS", layers.append("VK_LAYER_KHRONOS_validation").c_str(), 1);
    setenv("VK_LAYER_SETTINGS_PATH", logDirectory().path.c_str(), 1);
}

ValidationLog::~ValidationLog() {
    restore("VK_INSTANCE_LAYERS", savedLayers_);
    restore("VK_LAYER_SETTINGS_PATH", savedSettings_);
}

std::string ValidationLog::text() const {
    std::ifstream log(logDirectory().logFile());
    log.seekg(start_);
    std::ostringstream text;
    // With no new text, or no file, this only sets the fail bit of `text`, and the result is an
    // empty string.
    text << log.rdbuf();
    return text.str();
}

} // namespace TeskTest
