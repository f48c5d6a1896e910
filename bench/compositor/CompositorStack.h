#pragma once

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "ui/UiRegistry.h"

namespace TeskBench {

// The process's compositor and UI registry, reachable as the process's
// services, on a private headless compositor and lavapipe through the
// test-platform layer, with the effect backends installed.
class CompositorStack {
public:
    explicit CompositorStack(const TeskTest::CompositorOptions& options = {});
    ~CompositorStack();
    CompositorStack(const CompositorStack&) = delete;
    CompositorStack& operator=(const CompositorStack&) = delete;

    // Waits at most that long for compositor events, as the engine loop does.
    void waitForEvents(double seconds);

    TeskTest::HeadlessCompositor headless;
    TeskTest::VulkanLayerEnvironment layer;
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
    TeskGlobal::ScopedServices services{{&assets, nullptr, nullptr, &compositor, &registry}};

private:
    int wake_ = -1;
};

} // namespace TeskBench
