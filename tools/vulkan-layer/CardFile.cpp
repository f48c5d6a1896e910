/*
 * Reads the card behind an open descriptor by resolving its /proc/self/fd link to a path, loading
 * the text and parsing it. Each step that fails fills in the error and returns none, so a partly
 * read card never reaches the caller.
 */
#include "tools/vulkan-layer/CardFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace TeskVulkanLayer {

std::optional<CardFile> CardFile::read(int descriptor, std::string& error) {
    const std::filesystem::path link = "/proc/self/fd/" + std::to_string(descriptor);
    std::error_code failure;
    CardFile card;
    card.path = std::filesystem::read_symlink(link, failure).string();
    if (failure) {
        error = "descriptor " + std::to_string(descriptor) + " is not open";
        return std::nullopt;
    }
    // Opening the link makes a new file description that starts at offset 0, so the descriptor's
    // own read position neither matters nor moves.
    std::ifstream file(link, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
        error = "cannot read the card " + card.path;
        return std::nullopt;
    }
    try {
        card.description = CardDescription::parse(text);
    } catch (const CardDescriptionError& malformed) {
        error = card.path + ": " + malformed.what();
        return std::nullopt;
    }
    return card;
}

} // namespace TeskVulkanLayer
