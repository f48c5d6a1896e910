/*
 * Presents a window's Wayland client as a platform output by forwarding size, position, readiness,
 * surface creation and presentation to it. The refresh rate is looked up in the client's list of
 * outputs, with a fixed fallback.
 */
#include "compositor/WaylandOutput.h"

#include "compositor/WaylandVulkanSurface.h"
#include "platform/wayland/WaylandClient.h"

#include <cmath>
#include <utility>

namespace Tesk {

namespace {
constexpr std::int32_t unknownRefreshMilliHz = 60000;
}

std::int32_t selectedOutputRefreshMilliHz(const WaylandClient& client) {
    for (const WaylandOutputInfo& info : client.outputs()) {
        if (info.output == client.output() && info.has_mode && info.refresh_mhz > 0) {
            // Rounds to hertz before scaling back, so 59940 becomes 60000 and 143856 becomes
            // 144000.
            return static_cast<std::int32_t>(std::lround(info.refresh_mhz / 1000.0)) * 1000;
        }
    }
    return unknownRefreshMilliHz;
}

WaylandOutput::WaylandOutput(std::shared_ptr<WaylandClient> client)
    : client(std::move(client)) {}

// The client goes before the callbacks it might be reached through.
WaylandOutput::~WaylandOutput() {
    // Drops only this object's reference, so the client lives on while another owner holds it.
    client.reset();
}

OutputBackend WaylandOutput::backend() const {
    return OutputBackend::Wayland;
}

OutputMetadata WaylandOutput::metadata() const {
    OutputMetadata metadata;
    metadata.width = client->width();
    metadata.height = client->height();
    metadata.x = client->output_logical_x();
    metadata.y = client->output_logical_y();
    metadata.refreshMilliHz = selectedOutputRefreshMilliHz(*client);
    return metadata;
}

VkSurfaceKHR WaylandOutput::createSurface(VkInstance instance) {
    return createWaylandVulkanSurface(instance, client->get_display(), client->surface());
}

bool WaylandOutput::ready() const {
    return client->configured();
}

void WaylandOutput::presented(double) {
    client->frame_presented();
}

} // namespace Tesk
