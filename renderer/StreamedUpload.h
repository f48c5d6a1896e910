#pragma once

#include "renderer/TextureSemantic.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>

namespace Vorel {
class VulkanFrameBackend;
}

namespace vk {

class OneShotCommands;
class Texture;

// Fills an uploaded texture in steps, so that no frame waits behind the
// whole of a large image. Each step is one submission that nothing waits
// for, holding up to `stepBytes` of work: the next rows of level 0, prepared
// for the texture's semantic on their way into a staging buffer of the
// step's own, or the next band of a mip level blitted from the level above
// (counted by what the blit reads). A level whose source has two odd sides
// cannot be split exactly and is blitted whole in a step of its own. A step
// goes only once the GPU finished the one before, so the rows of level 0
// share one staging buffer, mapped once. Process thread only.
class StreamedUpload {
public:
    static constexpr std::uint64_t stepBytes = 4u << 20;
    // What is worth streaming: smaller images (up to a 1080p screen's) are
    // uploaded at once, one frame waiting for them as for any small upload.
    static constexpr std::uint64_t streamAboveBytes = 8u << 20;

    // `texture`: an empty uploaded texture (Texture's constructor for
    // pixels that come later). `pixels`: its RGBA8 rows as the caller gave
    // them, read until the last row is staged.
    StreamedUpload(std::unique_ptr<Texture> texture, std::shared_ptr<const std::uint8_t> pixels,
                   vkr::TextureSemantic semantic);
    ~StreamedUpload();
    StreamedUpload(const StreamedUpload&) = delete;
    StreamedUpload& operator=(const StreamedUpload&) = delete;

    // Submits the next step, unless the one before has not completed by
    // `completed` or none is left; throws std::runtime_error when a step
    // cannot be made or submitted.
    void advance(VkPhysicalDevice physicalDevice, VkQueue queue, std::uint64_t completed);
    // Every step went and the GPU finished them by `completed`.
    bool finished(std::uint64_t completed) const;
    // The texture: shader-readable on every level once finished.
    std::unique_ptr<Texture> take();

private:
    // Each records part of the step, within `budget` bytes, and returns the
    // bytes it took: 0 when the next piece of work does not fit and
    // `first` (nothing recorded yet) is false.
    std::uint64_t copyRows(OneShotCommands& commands, VkPhysicalDevice physicalDevice,
                           std::uint64_t budget, bool first);
    // Made for the first rows, as large as a step's rows; throws
    // std::runtime_error.
    void createStaging(VkPhysicalDevice physicalDevice);
    // Once the GPU is done with the last step.
    void releaseStaging();
    std::uint64_t blitBand(OneShotCommands& commands, std::uint64_t budget, bool first);
    // After level `level_` is complete.
    void nextLevel(VkCommandBuffer commands);

    Vorel::VulkanFrameBackend& frames_;
    VkDevice device_;
    std::unique_ptr<Texture> texture_;
    std::shared_ptr<const std::uint8_t> pixels_;
    vkr::TextureSemantic semantic_;
    // The level being filled, and how many of its rows (or columns) are in.
    std::uint32_t level_ = 0;
    std::int32_t filled_ = 0;
    bool allRecorded_ = false;
    std::uint64_t lastSerial_ = 0;
    VkBuffer staging_ = VK_NULL_HANDLE;
    VkDeviceMemory stagingMemory_ = VK_NULL_HANDLE;
    std::uint8_t* mapped_ = nullptr;
};

} // namespace vk
