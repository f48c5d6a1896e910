#pragma once

#include "compositor/PlatformOutput.h"

#include <memory>

class WaylandClient;

namespace Tesk {

// A window's Wayland surface as its presentation target.
class WaylandOutput : public PlatformOutput {
public:
    explicit WaylandOutput(std::shared_ptr<WaylandClient> client);
    ~WaylandOutput() override;

    OutputBackend backend() const override;
    // Size of the surface; position and refresh (whole hertz) of the
    // client's selected output, 60 Hz when unknown.
    OutputMetadata metadata() const override;
    VkSurfaceKHR createSurface(VkInstance instance) override;
    // The surface's role was configured.
    bool ready() const override;
    void presented(double nowMs) override;

private:
    std::shared_ptr<WaylandClient> client;
};

} // namespace Tesk

namespace Tesk {

// The refresh of the client's selected output in millihertz, rounded to whole
// hertz; 60000 when that output reports no positive refresh.
std::int32_t selectedOutputRefreshMilliHz(const WaylandClient& client);

} // namespace Tesk
