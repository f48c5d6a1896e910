#pragma once

#include "renderer/TextureHandle.h"
#include "renderer/TextureRegistry.h"
#include "renderer/TextureSemantic.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vorel {
class Assets;
struct DecodedImage;
class VulkanFrameBackend;
} // namespace Vorel

namespace vk {

class StreamedUpload;
class Texture;

// The textures of one window's renderer by string key: decoded assets, RGBA
// buffers, glyph atlas pages and render targets. Owns every texture; hands
// out plain pointers for immediate use and handles (TextureHandle.h) for
// keeping. Retired textures are destroyed once the GPU has finished the last
// submission that could use them. The pool outlives a device recovery: it is
// cleaned with the old device and rebound to the new one, keeping handles and
// listeners. Process thread only.
class TexturePool {
public:
    using ListenerCallback = void (*)(void* user, const std::string& key, Texture& texture);
    struct Listener {
        ListenerCallback callback = nullptr;
        void* user = nullptr;
    };
    // The device side a pool creates textures with.
    struct Backend {
        VkDevice device = VK_NULL_HANDLE;
        VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
        VkQueue queue = VK_NULL_HANDLE;
        Vorel::VulkanFrameBackend* frames = nullptr;
        VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
        VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    };

    TexturePool(Vorel::Assets& assets, VkDevice device, VkPhysicalDevice physicalDevice,
                VkQueue queue, Vorel::VulkanFrameBackend& frames, VkDescriptorPool descriptorPool,
                VkDescriptorSetLayout layout);
    ~TexturePool();
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    // Null when the key is absent; never loads, never throws.
    Texture* try_get(const std::string& key) const;
    // try_get, else load with the colour semantic.
    Texture* get(const std::string& key);
    // The decoded asset, cached on first use; colour and data loads of one
    // path share its key. Throws std::runtime_error.
    Texture* load(const std::string& path, vkr::TextureSemantic semantic);
    // Creates the key's texture, or refreshes it (same pointer). Throws.
    Texture* create_from_rgba(const std::string& key, const std::uint8_t* pixels, int width,
                              int height, bool mipmaps, vkr::TextureSemantic semantic);
    // Told once how a streamed upload ended: no failure, or its text.
    using StreamDone = std::function<void(std::optional<std::string> failure)>;
    // create_from_rgba without holding the frame loop. Pixels worth streaming
    // (StreamedUpload) go to the GPU a step per frame pass (see
    // advance_streams), and the key gets its texture, or its new one, once
    // all of it is in; until then it shows what it showed before. Smaller
    // ones are uploaded at once. `done` runs at the end; also, without a
    // failure, when the pool goes or loses its device first (no texture is
    // owed then, as none made from pixels outlives either), and with one
    // when the key is uploaded again or unloaded meanwhile. The pixels are
    // read until the last row is staged.
    // Throws std::runtime_error for what fails at once (`done` never runs).
    void stream_from_rgba(const std::string& key, std::shared_ptr<const std::uint8_t> pixels,
                          int width, int height, bool mipmaps, vkr::TextureSemantic semantic,
                          StreamDone done);
    bool is_streaming() const { return !streams_.empty(); }
    // Once per frame pass: submits the next step of each streamed upload
    // whose step before completed and enters the textures that are done.
    // Never waits for the GPU.
    void advance_streams();
    // New pixels for a texture of this pool; throws.
    void reupload_existing(Texture& texture, const std::uint8_t* pixels, int width, int height,
                           bool mipmaps, vkr::TextureSemantic semantic);
    // Reused only when size, mip count and format all match; a replaced
    // target is retired. A failed replacement leaves the key absent. Throws.
    Texture* create_render_target(const std::string& key, int width, int height, bool mipmaps,
                                  VkFormat format);
    // Told each render target's image just before it is destroyed.
    void set_render_target_release_hook(std::function<void(VkImage)> hook);
    bool unload(const std::string& key);
    void retire_texture(std::unique_ptr<Texture> texture);
    // Once per frame: destroys the retired textures the GPU is done with.
    void tick_cleanup();
    // Keyed or retired.
    bool is_known_texture(const Texture* texture) const;
    // Keyed: the only textures a draw may bind. Constant time.
    bool is_active_texture(const Texture* texture) const;
    // Throws std::runtime_error for a size the device cannot hold (or
    // without a device); lets callers refuse before preparing pixels.
    void check_size(int width, int height) const;
    // check_size, and throws std::runtime_error for pixels too large to
    // upload beside the other textures of the device (Texture::checkUpload).
    void check_upload(int width, int height, bool mipmaps) const;
    // Follows the key across replacement, unloading and recovery.
    TextureHandle handle(const std::string& key);

    // An upload put off until a frame records: glyph pages change many times
    // while a window's first texts are laid out, and each upload waits for the
    // GPU. One per key: a later request replaces the earlier one.
    void defer_upload(const std::string& key, std::function<void()> upload);
    void cancel_upload(const std::string& key);
    // Runs the deferred uploads, in key order; called before a recording.
    void upload_deferred();
    // A null callback is ignored; duplicates stay.
    void add_listener(const std::string& key, ListenerCallback callback, void* user);
    // Removes every registration of that user for the key.
    void remove_listener(const std::string& key, void* user);
    void notify_listeners_for_key(const std::string& key, Texture& texture);
    void maybe_warn_descriptor_pool_pressure(const char* site, const std::string& key);

    void invalidate_backend();
    bool is_backend_valid() const;
    // Destroys every texture without waiting and drops the backend; handles
    // resolve to null, listeners stay.
    void cleanup();
    // Works on a new device after cleanup: reloads the assets it had loaded
    // (a failing one is logged and stays absent). Textures made from pixels
    // are not made again: their owners upload them again.
    void rebind(const Backend& backend);
    // Which device the pool works on: 1 at first, one more after every
    // rebind. An owner of pixel textures keeps the number it uploaded under
    // and uploads again when it differs.
    std::uint32_t device_generation() const { return deviceGeneration_; }
    // Lives exactly as long as the pool; fonts watch it.
    std::weak_ptr<int> liveness() const { return liveness_; }
    int live_sets() const { return liveSets_; }

private:
    Vorel::DecodedImage decodeWithinLimits(const std::vector<std::uint8_t>& bytes,
                                           const std::string& path) const;
    struct Stream {
        std::unique_ptr<StreamedUpload> upload;
        StreamDone done;
    };
    // Replaces what the key shows by its finished texture.
    void enterStreamed(const std::string& key, std::unique_ptr<Texture> texture);
    // Ends the key's streamed upload, if any, telling it why.
    void dropStream(const std::string& key, const std::string& why);
    void failStream(Stream stream, const std::string& why);
    // Ends every streamed upload without a texture.
    void abandonStreams();
    std::unique_ptr<Texture> uploadTexture(const std::uint8_t* pixels, int width, int height,
                                           bool mipmaps, vkr::TextureSemantic semantic);
    Texture* enter(const std::string& key, std::unique_ptr<Texture> texture);
    void requireBackend() const;
    void destroyed(std::size_t count);

    Vorel::Assets& assets_;
    Backend backend_;
    TextureRegistry registry_;
    std::unordered_map<std::string, std::vector<Listener>> listeners_;
    std::map<std::string, std::function<void()>> deferredUploads_;
    std::map<std::string, Stream> streams_;
    std::function<void(VkImage)> renderTargetReleased_;
    // What `load` made of which path, to load again after a recovery.
    std::unordered_map<std::string, std::pair<std::string, vkr::TextureSemantic>> loads_;
    std::shared_ptr<int> liveness_ = std::make_shared<int>(0);
    int liveSets_ = 0;
    int lastWarnedRemaining_ = 999999;
    std::uint32_t deviceGeneration_ = 1;
};

} // namespace vk
