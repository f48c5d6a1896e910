#pragma once

#include "compositor/PendingWindowCreation.h"
#include "compositor/tesk_compositor.h"

#include <memory>
#include <string>

class WaylandClient;

namespace Tesk {
class Compositor;
}

namespace TeskInternal {

// A window between the two creation phases, owned by whoever runs them: its
// surface's client, the compositor's creation record and a copy of the
// request whose texts it owns.
struct PendingWindow {
    PendingWindow();
    // Members go in reverse order: the texts, then the creation (its Vulkan
    // surface), then the client (its Wayland surface).
    ~PendingWindow();
    PendingWindow(const PendingWindow&) = delete;
    PendingWindow& operator=(const PendingWindow&) = delete;

    // Copies the request and its texts; an empty text becomes null.
    void copyOptions(const TeskWindowCreateOptions& source);
    // Points the copy's texts at the owned strings again.
    void refreshPointers();

    Tesk::Compositor* compositor = nullptr;
    // Null for raw windows.
    std::unique_ptr<WaylandClient> client;
    std::unique_ptr<Tesk::PendingWindowCreation> creation;
    TeskWindowCreateOptions options{};
    std::string title;
    std::string key;
    std::string display;
    std::string layerNamespace;
    std::string anchor;
    std::string appId;
};

} // namespace TeskInternal
