#pragma once

namespace TeskVulkanLayer {

// How acquisitions hold the emulated displays (README.md, "Direct displays").
enum class AcquisitionRule {
    // Each display is acquired and released on its own.
    PerDisplay,
    // As the common drivers do: one acquisition per GPU, made through a
    // descriptor the driver keeps; it covers every display of that card, and
    // releasing any of them closes the descriptor and ends it.
    PerGpu,
};

} // namespace TeskVulkanLayer
