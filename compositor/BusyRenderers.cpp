/*
 * Retired renderers are cleaned up at once, and those with GPU teardown still pending wait in
 * kept_, where each collect calls cleanup again. The destructor runs abandon, which collects once
 * more and moves the rest into a vector that is never freed.
 */
#include "compositor/BusyRenderers.h"

#include "renderer/VulkanRenderer.h"

#include <algorithm>
#include <iterator>

namespace Tesk {

BusyRenderers::~BusyRenderers() {
    abandon();
}

void BusyRenderers::retire(std::unique_ptr<Vorel::VulkanRenderer> renderer) {
    if (!renderer) {
        return;
    }
    renderer->cleanup();
    if (renderer->gpu_teardown_pending()) {
        kept_.push_back(std::move(renderer));
    }
}

void BusyRenderers::collect() {
    std::erase_if(kept_, [](const std::unique_ptr<Vorel::VulkanRenderer>& renderer) {
        renderer->cleanup();
        return !renderer->gpu_teardown_pending();
    });
}

bool BusyRenderers::abandon() {
    collect();
    if (kept_.empty()) {
        return false;
    }
    // Held where the leak checker still finds them: what they own is in use.
    static auto* const abandoned = new std::vector<std::unique_ptr<Vorel::VulkanRenderer>>();
    // Appends, so renderers from an earlier call stay held. The entries left in kept_ are null,
    // and clearing them destroys no renderer.
    std::move(kept_.begin(), kept_.end(), std::back_inserter(*abandoned));
    kept_.clear();
    return true;
}

} // namespace Tesk
