/*
 * Keeps a window's textures by string key and makes, replaces and destroys them as content and
 * device change. Textures come from asset files, from pixels uploaded at once or in steps, or as
 * render targets, and are then held by the registry, which also serves the handles. A texture
 * taken out while the GPU may use it is retired under the last submitted serial, and tick_cleanup
 * destroys it later. The frame loop drives advance_streams, tick_cleanup and upload_deferred.
 * After a device loss, cleanup empties the pool and rebind loads the assets again.
 */
#include "renderer/TexturePool.h"

#include "app/Debug.h"
#include "app/Logger.h"
#include "assets/Assets.h"
#include "renderer/ImageFile.h"
#include "renderer/StreamedUpload.h"
#include "renderer/Texture.h"
#include "renderer/UploadPixels.h"
#include "renderer/VulkanFrameBackend.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace vk {

namespace {

constexpr int descriptorSets = 512;
// The renderer's default texture holds one set of the pool.
constexpr int setsForTextures = descriptorSets - 1;
// Warnings start when 511 - 479 = 32 sets or fewer are left for textures.
constexpr int pressureThreshold = 479;
const std::string linearSuffix = "#linear-premul";

// Callers dereference an optional right after the check that leads here, so this must never
// return.
[[noreturn]] void refuseFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    throw std::runtime_error("TexturePool: cannot decode " + path + ": " +
                             Vorel::undecodableImageReason(bytes));
}

} // namespace

TexturePool::TexturePool(Vorel::Assets& assets, VkDevice device, VkPhysicalDevice physicalDevice,
                         VkQueue queue, Vorel::VulkanFrameBackend& frames,
                         VkDescriptorPool descriptorPool, VkDescriptorSetLayout layout)
    : assets_(assets)
    , backend_{device, physicalDevice, queue, &frames, descriptorPool, layout} {}

TexturePool::~TexturePool() {
    // Goes first, so that a callback run by abandonStreams already finds the liveness pointer
    // expired.
    liveness_.reset();
    abandonStreams();
    registry_.clear();
}

Texture* TexturePool::try_get(const std::string& key) const {
    return registry_.find(key);
}

Texture* TexturePool::get(const std::string& key) {
    if (Texture* texture = try_get(key))
        return texture;
    // An absent key is taken as an asset path, so asking for the key of a pixel texture that is
    // not there throws unless an asset has that name.
    return load(key, vkr::TextureSemantic::Colour);
}

Texture* TexturePool::load(const std::string& path, vkr::TextureSemantic semantic) {
    // Linear premultiplied pixels differ from the others, so they get a key of their own: "a.png"
    // becomes "a.png#linear-premul" and both can be held at once. The other semantics share the
    // plain path, and whichever is loaded first decides what later calls get.
    const std::string key =
        semantic == vkr::TextureSemantic::LinearPremultiplied ? path + linearSuffix : path;
    if (Texture* texture = try_get(key))
        return texture;
    requireBackend();
    std::vector<std::uint8_t> bytes;
    if (!assets_.get(bytes, path))
        throw std::runtime_error("TexturePool: asset not found: " + path);
    const Vorel::DecodedImage image = decodeWithinLimits(bytes, path);
    const auto prepared =
        prepareUploadPixels(image.pixels.data(), image.width, image.height, semantic);
    maybe_warn_descriptor_pool_pressure("TexturePool::load", path);
    Texture* texture =
        enter(key, uploadTexture(prepared.data(), image.width, image.height, true, semantic));
    // Recorded only after the texture is in, so a load that threw leaves nothing for rebind to
    // repeat. The bare path is kept because load adds the suffix to the key itself.
    loads_[key] = {path, semantic};
    notify_listeners_for_key(key, *texture);
    return texture;
}

Texture* TexturePool::create_from_rgba(const std::string& key, const std::uint8_t* pixels,
                                       int width, int height, bool mipmaps,
                                       vkr::TextureSemantic semantic) {
    // An older stream for the key would otherwise finish later and cover these newer pixels. Its
    // callback runs here, before the lookup, so whatever it does to the key is seen below.
    dropStream(key, "TexturePool: uploaded again meanwhile: " + key);
    if (Texture* texture = try_get(key)) {
        reupload_existing(*texture, pixels, width, height, mipmaps, semantic);
        notify_listeners_for_key(key, *texture);
        return texture;
    }
    check_size(width, height);
    const auto prepared = prepareUploadPixels(pixels, width, height, semantic);
    maybe_warn_descriptor_pool_pressure("TexturePool::create_from_rgba(new)", key);
    Texture* texture = enter(key, uploadTexture(prepared.data(), width, height, mipmaps, semantic));
    // The key now stands for pixels, so rebind must not load an asset into it.
    loads_.erase(key);
    notify_listeners_for_key(key, *texture);
    return texture;
}

void TexturePool::stream_from_rgba(const std::string& key,
                                   std::shared_ptr<const std::uint8_t> pixels, int width,
                                   int height, bool mipmaps, vkr::TextureSemantic semantic,
                                   StreamDone done) {
    check_size(width, height);
    // Widened before multiplying: 32768 x 32768 x 4 is 4294967296, one more than 32 bits can hold.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    if (bytes <= StreamedUpload::streamAboveBytes) {
        // If this throws, done has not run, so the caller learns of the failure once, by the
        // exception.
        create_from_rgba(key, pixels.get(), width, height, mipmaps, semantic);
        done(std::nullopt);
        return;
    }
    dropStream(key, "TexturePool: uploaded again meanwhile: " + key);
    maybe_warn_descriptor_pool_pressure("TexturePool::stream_from_rgba", key);
    auto texture = std::make_unique<Texture>(backend_.device, backend_.physicalDevice,
                                             *backend_.frames, backend_.descriptorPool,
                                             backend_.layout, width, height, mipmaps, semantic);
    // The set is counted from here although the key does not show the texture yet. enterStreamed
    // therefore inserts directly instead of through enter, which would count it twice.
    ++liveSets_;
    streams_.emplace(key, Stream{std::make_unique<StreamedUpload>(std::move(texture),
                                                                  std::move(pixels), semantic),
                                 std::move(done)});
}

void TexturePool::advance_streams() {
    if (streams_.empty() || !is_backend_valid())
        return;
    // What earlier steps staged goes once the GPU is done with it, whether
    // the window draws frames (which reclaim it too) or not.
    backend_.frames->drainCompleted(backend_.device, false);
    const std::uint64_t completed = backend_.frames->completed(backend_.device);
    // Told once the pool is consistent again: a caller may upload anew.
    std::vector<std::pair<Stream, std::optional<std::string>>> ended;
    for (auto it = streams_.begin(); it != streams_.end();) {
        StreamedUpload& upload = *it->second.upload;
        std::optional<std::string> failure;
        try {
            // A stream that is not finished stays in the map and is offered its next step. A
            // finished one is entered under its key, and one that throws ends with the error text;
            // both leave the map.
            if (!upload.finished(completed)) {
                upload.advance(backend_.physicalDevice, backend_.queue, completed);
                ++it;
                continue;
            }
            enterStreamed(it->first, upload.take());
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The stream is moved out before its node is erased, and its callback waits for the loop
        // below. A callback may start a new stream, even for the same key, without disturbing this
        // iteration.
        ended.emplace_back(std::move(it->second), std::move(failure));
        it = streams_.erase(it);
    }
    for (auto& [stream, failure] : ended) {
        if (failure)
            failStream(std::move(stream), *failure);
        else
            stream.done(std::nullopt);
    }
}

void TexturePool::enterStreamed(const std::string& key, std::unique_ptr<Texture> texture) {
    // Taken out first because the new version number continues from the old texture: 4 becomes 5,
    // and a key that showed nothing starts at 1. The old texture is retired, not destroyed, as
    // submitted frames may still sample it.
    std::unique_ptr<Texture> old = registry_.take(key);
    // Whatever shows the key sees new content, and draws again.
    texture->versionCounter = (old ? old->versionCounter : 0) + 1;
    retire_texture(std::move(old));
    Texture& entered = registry_.insert(key, std::move(texture));
    loads_.erase(key);
    notify_listeners_for_key(key, entered);
}

void TexturePool::dropStream(const std::string& key, const std::string& why) {
    const auto found = streams_.find(key);
    if (found == streams_.end())
        return;
    // Moved out and erased before the callback runs, so the callback can stream to this key again.
    Stream stream = std::move(found->second);
    streams_.erase(found);
    failStream(std::move(stream), why);
}

void TexturePool::failStream(Stream stream, const std::string& why) {
    // The GPU may still be filling it.
    if (stream.upload)
        retire_texture(stream.upload->take());
    stream.done(why);
}

void TexturePool::abandonStreams() {
    // Nothing runs on the device any more: the textures go at once, and no
    // texture is owed, as none of a window gone or of a lost device is.
    for (auto& [key, stream] : std::exchange(streams_, {})) {
        stream.upload.reset();
        stream.done(std::nullopt);
    }
}

void TexturePool::reupload_existing(Texture& texture, const std::uint8_t* pixels, int width,
                                    int height, bool mipmaps, vkr::TextureSemantic semantic) {
    // Finds the key to notify and also rejects a texture that is retired or belongs to another
    // pool.
    const std::string* key = registry_.keyOf(&texture);
    if (!key)
        throw std::runtime_error("TexturePool: texture is not in this pool");
    check_size(width, height);
    const auto prepared = prepareUploadPixels(pixels, width, height, semantic);
    // Same size and format lets the pixels go into the existing image. Otherwise the same Texture
    // object is given new storage, so plain pointers and handles to it stay good either way.
    if (width == texture.width && height == texture.height &&
        Texture::formatFor(semantic) == texture.format)
        texture.update_rgba_inplace(backend_.physicalDevice, backend_.queue, prepared.data());
    else
        texture.reupload_from_rgba(backend_.physicalDevice, backend_.queue, prepared.data(), width,
                                   height, mipmaps, semantic);
    notify_listeners_for_key(*key, texture);
}

Texture* TexturePool::create_render_target(const std::string& key, int width, int height,
                                           bool mipmaps, VkFormat format) {
    Texture* existing = try_get(key);
    const bool replacing = existing != nullptr;
    if (existing) {
        if (existing->width == width && existing->height == height &&
            existing->mipLevels == Texture::mipLevelsFor(width, height, mipmaps) &&
            existing->format == format)
            return existing;
        // A retired target counts in liveSets_ until it is destroyed, so a replacement can need
        // two sets for a while.
        retire_texture(registry_.take(key));
    }
    requireBackend();
    maybe_warn_descriptor_pool_pressure(replacing ? "TexturePool::create_render_target(replace)"
                                                 : "TexturePool::create_render_target(new)",
                                        key);
    // The key no longer stands for an asset, and rebind must not load one over the target.
    loads_.erase(key);
    auto target = std::make_unique<Texture>(backend_.device, backend_.physicalDevice,
                                            backend_.descriptorPool, backend_.layout, width, height,
                                            mipmaps, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, format);
    target->beforeImageRelease = renderTargetReleased_;
    return enter(key, std::move(target));
}

void TexturePool::set_render_target_release_hook(std::function<void(VkImage)> hook) {
    // Targets receive the hook when they are created, so it has to be set before the first of
    // them.
    renderTargetReleased_ = std::move(hook);
}

bool TexturePool::unload(const std::string& key) {
    // A stream is ended even when the key shows nothing yet. The result tells only of an entered
    // texture, so unloading a key whose first upload is still streaming returns false.
    dropStream(key, "TexturePool: unloaded meanwhile: " + key);
    std::unique_ptr<Texture> texture = registry_.take(key);
    if (!texture)
        return false;
    // Without this the next rebind would bring the unloaded asset back.
    loads_.erase(key);
    retire_texture(std::move(texture));
    return true;
}

void TexturePool::retire_texture(std::unique_ptr<Texture> texture) {
    if (!texture)
        return;
    // The last submission is the latest that can use the texture. Retired at serial 41, it has to
    // outlive submission 41; with serial 0 nothing was submitted, or there is no frame backend,
    // and it is destroyed at once.
    const std::uint64_t serial = backend_.frames ? backend_.frames->lastSubmittedSerial : 0;
    if (serial == 0) {
        texture.reset();
        destroyed(1);
        return;
    }
    registry_.retire(std::move(texture), serial);
}

void TexturePool::tick_cleanup() {
    if (!registry_.hasRetired() || !backend_.frames || !backend_.device)
        return;
    // The set count falls here, when textures are really destroyed, and not when they are retired.
    destroyed(registry_.destroyCompleted(backend_.frames->completed(backend_.device)));
}

bool TexturePool::is_known_texture(const Texture* texture) const {
    return texture && (registry_.keyOf(texture) || registry_.isRetired(texture));
}

bool TexturePool::is_active_texture(const Texture* texture) const {
    return texture && registry_.keyOf(texture);
}

void TexturePool::check_size(int width, int height) const {
    requireBackend();
    Texture::checkSize(backend_.physicalDevice, width, height);
}

void TexturePool::check_upload(int width, int height, bool mipmaps) const {
    requireBackend();
    Texture::checkUpload(backend_.physicalDevice, width, height, mipmaps);
}

TextureHandle TexturePool::handle(const std::string& key) {
    return registry_.handle(key);
}

void TexturePool::defer_upload(const std::string& key, std::function<void()> upload) {
    deferredUploads_[key] = std::move(upload);
}

void TexturePool::cancel_upload(const std::string& key) {
    deferredUploads_.erase(key);
}

void TexturePool::upload_deferred() {
    // One at a time: an upload may cancel another (its owner went away).
    while (!deferredUploads_.empty()) {
        // The node leaves the map before it runs, so an upload may defer its own key again. That
        // new request runs in this same loop, so an upload must not defer itself every time or the
        // loop would not end.
        const auto next = deferredUploads_.extract(deferredUploads_.begin());
        next.mapped()();
    }
}

void TexturePool::add_listener(const std::string& key, ListenerCallback callback, void* user) {
    if (callback)
        listeners_[key].push_back({callback, user});
}

void TexturePool::remove_listener(const std::string& key, void* user) {
    const auto found = listeners_.find(key);
    if (found == listeners_.end())
        return;
    // One user may have registered several times for the key; all of those go. The emptied list is
    // then dropped from the map.
    std::erase_if(found->second, [user](const Listener& l) { return l.user == user; });
    if (found->second.empty())
        listeners_.erase(found);
}

void TexturePool::notify_listeners_for_key(const std::string& key, Texture& texture) {
    const auto found = listeners_.find(key);
    if (found == listeners_.end())
        return;
    // A listener may add or remove listeners: they count from the next notification.
    const std::vector<Listener> listeners = found->second;
    for (const Listener& listener : listeners)
        listener.callback(listener.user, key, texture);
}

void TexturePool::maybe_warn_descriptor_pool_pressure(const char* site, const std::string& key) {
    // Prints when the remaining number differs from the last one printed, so repeated allocations
    // at the same level stay quiet. With 500 live sets 511 - 500 = 11 remain, and a count above
    // 511 is shown as 0.
    if (liveSets_ < pressureThreshold)
        return;
    const int remaining = std::max(setsForTextures - liveSets_, 0);
    if (remaining == lastWarnedRemaining_)
        return;
    lastWarnedRemaining_ = remaining;
    Vorel::Debug::stream(Vorel::Debug::Channel::Vulkan)
        << "[vulkan] descriptor pool pressure (estimated): remaining=" << remaining << "/"
        << descriptorSets << " before allocation in " << site << " for key='" << key << "'"
        << std::endl;
}

void TexturePool::invalidate_backend() {
    backend_ = {};
}

bool TexturePool::is_backend_valid() const {
    return backend_.device && backend_.physicalDevice && backend_.queue && backend_.frames &&
           backend_.descriptorPool && backend_.layout;
}

void TexturePool::cleanup() {
    // Streams and textures go before the backend is dropped at the end. The caller must have made
    // sure that the GPU no longer uses them, as nothing here waits.
    abandonStreams();
    registry_.clear();
    liveSets_ = 0;
    // Remaining is at most 32 when a warning is due, so this value never matches and the first
    // warning on a new device is printed.
    lastWarnedRemaining_ = 999999;
    invalidate_backend();
}

void TexturePool::rebind(const Backend& backend) {
    cleanup();
    backend_ = backend;
    // Raised before the loads below, so listeners they notify already see the new generation.
    ++deviceGeneration_;
    // load writes to loads_ while this loop runs, so the loop walks a list of its own. An asset
    // that fails is not recorded again and is not tried at the next rebind.
    const auto loads = std::move(loads_);
    loads_.clear();
    for (const auto& [key, load] : loads) {
        try {
            this->load(load.first, load.second);
        } catch (const std::exception& error) {
            Logger::error(error.what());
        }
    }
}

// The header's size is checked before anything of the image is allocated:
// a few bytes may claim gigabytes.
Vorel::DecodedImage TexturePool::decodeWithinLimits(const std::vector<std::uint8_t>& bytes,
                                                    const std::string& path) const {
    const std::optional<Vorel::ImageSize> size = Vorel::imageFileSize(bytes);
    if (!size)
        refuseFile(path, bytes);
    try {
        // Checked with mipmaps because load uploads with them. The error is thrown again with the
        // path, which the size check does not know.
        check_upload(size->width, size->height, true);
    } catch (const std::runtime_error& tooLarge) {
        throw std::runtime_error("TexturePool: cannot load " + path + ": " + tooLarge.what());
    }
    std::optional<Vorel::DecodedImage> image = Vorel::decodeImageFile(bytes);
    if (!image)
        refuseFile(path, bytes);
    return std::move(*image);
}

std::unique_ptr<Texture> TexturePool::uploadTexture(const std::uint8_t* pixels, int width,
                                                    int height, bool mipmaps,
                                                    vkr::TextureSemantic semantic) {
    return std::make_unique<Texture>(backend_.device, backend_.physicalDevice, backend_.queue,
                                     *backend_.frames, backend_.descriptorPool, backend_.layout,
                                     pixels, width, height, mipmaps, semantic);
}

// Counts the set only once the texture exists: the argument is built before the call, so a
// constructor that throws leaves both count and registry unchanged.
Texture* TexturePool::enter(const std::string& key, std::unique_ptr<Texture> texture) {
    ++liveSets_;
    return &registry_.insert(key, std::move(texture));
}

void TexturePool::requireBackend() const {
    if (!is_backend_valid())
        throw std::runtime_error("TexturePool: no device to create textures on");
}

void TexturePool::destroyed(std::size_t count) {
    // Held at zero, since the count is an estimate kept beside the registry.
    liveSets_ = std::max(liveSets_ - static_cast<int>(count), 0);
}

} // namespace vk
