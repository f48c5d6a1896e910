#include "modules/compositor/DeviceSelectorBridge.h"

namespace Vorel {

// No window asks scripts to choose a device yet, so nothing can be pending.
void cancelVulkanDeviceSelectors(Scripting&) {}

} // namespace Vorel
