#pragma once

#include <ios>
#include <optional>
#include <string>

namespace TeskTest {

// While it lives, instances this process creates load the Khronos
// validation layer (below the test-platform layer when a
// VulkanLayerEnvironment made before it lives too), which writes every
// error and warning into a file: for instances the code under test creates
// itself, where no messenger can be attached. The layer reads its settings
// once per process, so every log of the process shares one file.
class ValidationLog {
public:
    ValidationLog();
    ~ValidationLog();
    ValidationLog(const ValidationLog&) = delete;
    ValidationLog& operator=(const ValidationLog&) = delete;

    // What the layer reported since this log was made; empty when nothing.
    std::string text() const;

private:
    std::streamoff start_ = 0;
    std::optional<std::string> savedLayers_;
    std::optional<std::string> savedSettings_;
};

} // namespace TeskTest
