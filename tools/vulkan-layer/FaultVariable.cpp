/*
 * Reads the environment variable and parses it, turning a parse error into a message and a false
 * result.
 */
#include "tools/vulkan-layer/FaultVariable.h"

#include "tools/vulkan-layer/LayerIdentity.h"

#include <cstdio>
#include <cstdlib>

namespace TeskVulkanLayer {

bool readFaultVariable(FaultConfig& config, std::string& text) {
    const char* value = std::getenv(faultsVariable());
    text = value ? value : "";
    try {
        config = FaultConfig::parse(text);
        return true;
    } catch (const FaultConfigError& error) {
        std::fprintf(stderr, "%s: %s: %s\n", thisLayerName(), faultsVariable(), error.what());
        // The throw came before the assignment, so config is unchanged, while text already holds
        // the variable's value.
        return false;
    }
}

} // namespace TeskVulkanLayer
