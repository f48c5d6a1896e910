#pragma once

#include "platform/raw/Connector.h"
#include "platform/raw/RawLayout.h"

#include <optional>
#include <string>
#include <vector>

namespace Tesk {

// The connector a reservation takes and where its output goes.
struct RawReservation {
    const Connector* connector = nullptr;
    LayoutRect place;
};

// Picks the connector `selector` names, of any GPU (empty: the first one of
// the preferred GPU, or of any while none is, that no output carries) and
// places it among the existing outputs; empty with the first reason that
// refuses it.
std::optional<RawReservation> chooseReservation(const std::vector<Connector>& connectors,
                                                const std::vector<OutputMetadata>& existing,
                                                VkPhysicalDevice preferredGpu,
                                                const std::string& selector,
                                                std::optional<Point> position, std::string& error);

} // namespace Tesk
