#pragma once

namespace Vorel {

class Scripting;

// Fails the GPU device-selector requests still waiting for this runtime's
// scripts, so that no window creation waits for a script thread that is gone.
void cancelVulkanDeviceSelectors(Scripting& runtime);

} // namespace Vorel
