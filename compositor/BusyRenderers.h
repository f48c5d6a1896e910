#pragma once

#include <memory>
#include <vector>

namespace Vorel {
class VulkanRenderer;
}

namespace Tesk {

// Renderers of windows that are gone (or never came) while the GPU still
// runs their work: each is destroyed once that work has finished, never
// before, since freeing what the GPU uses, or its device, would wait for the
// GPU without end. Main thread only.
class BusyRenderers {
public:
    BusyRenderers() = default;
    ~BusyRenderers();
    BusyRenderers(const BusyRenderers&) = delete;
    BusyRenderers& operator=(const BusyRenderers&) = delete;

    // Cleans the renderer up: it goes at once when its GPU work has
    // finished within the teardown bound, or is kept until then.
    void retire(std::unique_ptr<Vorel::VulkanRenderer> renderer);
    // Destroys the kept renderers whose work has finished, without waiting.
    void collect();
    // Before the connection their surfaces use goes: the renderers still
    // busy are left to the process's end, never destroyed. True when any was.
    bool abandon();

private:
    std::vector<std::unique_ptr<Vorel::VulkanRenderer>> kept_;
};

} // namespace Tesk
