/*
 * Returns two strings fixed when the library is built, through macros.
 */
#include "tools/vulkan-layer/LayerIdentity.h"

namespace TeskVulkanLayer {

const char* thisLayerName() {
    return TESK_VULKAN_LAYER_NAME;
}

const char* faultsVariable() {
    return TESK_VULKAN_FAULTS_VARIABLE;
}

} // namespace TeskVulkanLayer
