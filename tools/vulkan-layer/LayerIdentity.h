#pragma once

// What tells the copies of this layer apart: each library is built with its
// own name and its own variable for faults, so that two copies can stack.
namespace TeskVulkanLayer {

const char* thisLayerName();
// The environment variable the faults are read from.
const char* faultsVariable();

} // namespace TeskVulkanLayer
