#include "compositor/ReusableSurfaces.h"

#include "platform/wayland/WaylandSession.h"

#include <algorithm>

namespace Tesk {

void ReusableSurfaces::keep(Role role, KeptSurface kept, WaylandSession& session) {
    if (kept.holdsBoth()) {
        kept_.emplace_back(role, std::move(kept));
        return;
    }
    wl_surface* surface = kept.surface();
    // A Vulkan surface goes before the Wayland one it presents to.
    kept = KeptSurface();
    if (surface != nullptr) {
        session.retireSurface(surface);
    }
}

KeptSurface ReusableSurfaces::take(Role role) {
    const auto found = std::find_if(kept_.begin(), kept_.end(),
                                    [role](const auto& entry) { return entry.first == role; });
    if (found == kept_.end()) {
        return {};
    }
    KeptSurface taken = std::move(found->second);
    kept_.erase(found);
    return taken;
}

void ReusableSurfaces::clear(WaylandSession& session) {
    std::vector<wl_surface*> surfaces;
    for (const auto& entry : kept_) {
        surfaces.push_back(entry.second.surface());
    }
    // The Vulkan surfaces go before the Wayland ones they present to.
    kept_.clear();
    for (wl_surface* surface : surfaces) {
        session.retireSurface(surface);
    }
}

} // namespace Tesk
