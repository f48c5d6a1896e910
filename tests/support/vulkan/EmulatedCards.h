#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TeskTest {

// Card files for the test-platform layer's emulated direct displays and the
// scanout directory where the layer writes what they show, in a temporary
// directory removed with this object (format in tools/vulkan-layer/README.md).
class EmulatedCards {
public:
    EmulatedCards();
    ~EmulatedCards();
    EmulatedCards(const EmulatedCards&) = delete;
    EmulatedCards& operator=(const EmulatedCards&) = delete;

    // Writes the card in place, so that descriptors already open on it read
    // the new description.
    void write(const std::string& card, const std::string& description) const;
    std::filesystem::path path(const std::string& card) const;
    // A read-only descriptor on the card, as a DRM node is opened; closed
    // with this object. -1 when the card was never written.
    int open(const std::string& card);

    const std::filesystem::path& scanoutDirectory() const { return scanout_; }
    // The connector's picture (a binary PPM) and state file. The layer names
    // them after the card file's name, wherever the card lives (a raw test's
    // cards are in the raw seat's private /dev/dri).
    std::filesystem::path picture(const std::string& card, uint32_t connector) const;
    std::filesystem::path state(const std::string& card, uint32_t connector) const;

private:
    std::filesystem::path directory_;
    std::filesystem::path scanout_;
    std::vector<int> descriptors_;
};

} // namespace TeskTest
