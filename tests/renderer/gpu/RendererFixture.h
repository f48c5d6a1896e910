#pragma once

#include "renderer/VulkanRenderer.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanLayerInstance.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TeskTest {

// What one bring-up printed: the vulkan channel and standard error.
struct BringUpOutput {
    std::string vulkanLog;
    std::string errors;
};

// A renderer on a toplevel of a private headless compositor, on lavapipe
// through the test-platform layer (with the faults a test asks for) and the
// validation layer with synchronization validation. Any validation message,
// teardown included, fails the test unless it is expected.
class RendererFixture : public ::testing::Test {
protected:
    static constexpr int windowWidth = 320;
    static constexpr int windowHeight = 240;

    RendererFixture();
    void TearDown() override;

    // The layer, the instance and the window; faults apply to this instance.
    void openWindow(const std::string& faults = {});
    // A new surface on the window, owned by whoever takes it.
    VkSurfaceKHR makeSurface();
    Vorel::VulkanRenderer::SurfaceFactory surfaceFactory();
    // initialize() on a fresh surface, capturing what it printed.
    Vorel::RendererResult initialize(int msaaSamples = 0, int width = windowWidth,
                                     int height = windowHeight);
    // Runs `step` with the vulkan channel on, capturing both streams.
    template <class Step>
    auto capture(Step&& step) {
        beginCapture();
        auto result = step();
        endCapture();
        return result;
    }

    HeadlessCompositor compositor_;
    std::optional<VulkanLayerEnvironment> layer_;
    std::optional<VulkanLayerInstance> instance_;
    std::optional<TestToplevel> toplevel_;
    std::unique_ptr<Vorel::VulkanRenderer> renderer_;
    BringUpOutput output_;
    // None by default: any validation message fails the test.
    std::vector<::testing::Matcher<std::string>> expectedMessages_;

private:
    void beginCapture();
    void endCapture();
};

// The four fields of a renderer result, for comparisons with a readable failure.
::testing::AssertionResult resultIs(const Vorel::RendererResult& actual,
                                    Vorel::RendererResultKind kind, Vorel::RendererStage stage,
                                    VkResult code, const std::string& message);

} // namespace TeskTest
