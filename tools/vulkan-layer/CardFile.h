#pragma once

#include "tools/vulkan-layer/CardDescription.h"

#include <optional>
#include <string>

namespace TeskVulkanLayer {

// The card a DRM descriptor stands for, read anew through the descriptor's
// path (/proc/self/fd/N), so that a card rewritten in place is seen by
// descriptors opened before.
struct CardFile {
    std::string path; // the file the descriptor was opened on: the card's identity
    CardDescription description;

    // None, with the reason in `error`, for a descriptor that is not open,
    // a file that cannot be read or a malformed description.
    static std::optional<CardFile> read(int descriptor, std::string& error);
};

} // namespace TeskVulkanLayer
