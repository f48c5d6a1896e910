/*
 * Turns the known connectors and the outputs already in use into one reservation, made of a
 * connector and a free rectangle. The connector is settled first, because its width and height
 * then feed the layout placement. A refusal at either stage ends the choice with its reason in
 * error.
 */
#include "platform/raw/RawReservation.h"

#include <algorithm>

namespace Tesk {

namespace {

bool carried(const std::vector<OutputMetadata>& existing, const std::string& id) {
    return std::any_of(existing.begin(), existing.end(),
                       [&](const OutputMetadata& output) { return output.id == id; });
}

const Connector* selectConnector(const std::vector<Connector>& connectors,
                                 const std::vector<OutputMetadata>& existing,
                                 VkPhysicalDevice preferredGpu, const std::string& selector) {
    const auto found = std::find_if(connectors.begin(), connectors.end(), [&](const Connector& c) {
        // A named connector is matched by id alone, even when it is in use, so that the caller can
        // tell an output already reserved from one that does not exist.
        if (!selector.empty()) {
            return c.metadata.id == selector;
        }
        const bool onPreferredGpu = preferredGpu == VK_NULL_HANDLE || c.gpu == preferredGpu;
        return onPreferredGpu && !carried(existing, c.metadata.id);
    });
    // This points into the caller's vector, so the reservation is valid only while that vector
    // stays alive and unchanged.
    return found == connectors.end() ? nullptr : &*found;
}

} // namespace

std::optional<RawReservation> chooseReservation(const std::vector<Connector>& connectors,
                                                const std::vector<OutputMetadata>& existing,
                                                VkPhysicalDevice preferredGpu,
                                                const std::string& selector,
                                                std::optional<Point> position, std::string& error) {
    const Connector* connector = selectConnector(connectors, existing, preferredGpu, selector);
    if (connector == nullptr) {
        error = "Requested raw output is unavailable";
        return std::nullopt;
    }
    // Only a named selector can get here with a carried id, since the automatic choice skips
    // those.
    if (carried(existing, connector->metadata.id)) {
        error = "Raw output is already reserved";
        return std::nullopt;
    }
    std::vector<LayoutRect> others;
    for (const OutputMetadata& output : existing) {
        others.push_back(LayoutRect::of(output));
    }
    const std::optional<LayoutRect> place =
        placeInLayout(others, position, connector->metadata.width, connector->metadata.height,
                      error);
    // placeInLayout() has already set the reason.
    if (!place) {
        return std::nullopt;
    }
    return RawReservation{connector, *place};
}

} // namespace Tesk
