#pragma once

#include "images/Gradient.h"
#include "images/ImageOps.h"
#include "images/PendingImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The image operations behind the exported C functions, for callers in C++
// (the C functions and the script module). A refused call (bad arguments, an
// absent window, source, asset or undecodable file) returns empty; a failure
// of the window's texture pool (the GPU, a size beyond the device's limit)
// throws its exception. Either way nothing is stored and no texture changes.
// Destination keys are normalised (a null one takes the default); source
// keys are looked up exactly. Process thread only.
namespace Vorel::ImageCalls {

struct GradientRequest {
    const char* type = nullptr;
    int width = 0;
    int height = 0;
    std::span<const GradientStop> stops;
    std::span<const float> values;
    const char* spread = nullptr;
    bool mipmaps = false;
};

// The producing calls below, checked and captured here with the pixels
// still to be made; empty and throwing as they are.
std::optional<PendingImage> pendingLoad(std::uint32_t windowId, const char* path, const char* key,
                                        bool mipmaps, int semantic);
std::optional<PendingImage> pendingGradient(std::uint32_t windowId, const char* key,
                                            const GradientRequest& request);
std::optional<PendingImage> pendingResize(std::uint32_t windowId, const char* source,
                                          const char* key, int width, int height, bool mipmaps);
std::optional<PendingImage> pendingBlur(std::uint32_t windowId, const char* source,
                                        const char* key, int radius, int passes, bool mipmaps);
std::optional<PendingImage> pendingCrop(std::uint32_t windowId, const char* source,
                                        const char* key, int x, int y, int width, int height,
                                        bool mipmaps);

// Producing calls: the key the image was stored and uploaded under.
std::optional<std::string> load(std::uint32_t windowId, const char* path, const char* key,
                                bool mipmaps, int semantic);
std::optional<std::string> gradient(std::uint32_t windowId, const char* key,
                                    const GradientRequest& request);
std::optional<std::string> resize(std::uint32_t windowId, const char* source, const char* key,
                                  int width, int height, bool mipmaps);
std::optional<std::string> blur(std::uint32_t windowId, const char* source, const char* key,
                                int radius, int passes, bool mipmaps);
std::optional<std::string> crop(std::uint32_t windowId, const char* source, const char* key,
                                int x, int y, int width, int height, bool mipmaps);

struct RenderRequest {
    // The element with its enabled subtree, or its own renderable only.
    bool includeTree = true;
    // Logical size; the element's bounds unless both are at least 1.
    int width = 0;
    int height = 0;
    // Pixels per logical unit: the window's buffer scale, or 1.
    bool scaling = false;
    bool mipmaps = false;
    // Also read the pixels back into the store.
    bool cacheCpu = false;
};

// Whether the window's UI holds the element.
bool elementExists(std::uint32_t windowId, std::int32_t elementId);

// Draws a UI element of the window into a render target of its pool, under
// the key as given (null or empty: "/ram/<window>:<element>"); the renderer
// is left as it was, however the call ends.
std::optional<std::string> render(std::uint32_t windowId, std::int32_t elementId, const char* key,
                                  const RenderRequest& request);

// A picture of the window's output ("wayland", also null) or of the
// window's next presented frame ("vulkan"), stored and uploaded under
// "/ram/screenshot/<id>" (id null: "default"); false when none arrived.
bool screenshot(std::uint32_t windowId, const char* id, const char* source, const char* display,
                bool cursor, bool mipmaps);

// Reading calls.
std::optional<std::string> perceptualHash(std::uint32_t windowId, const char* key,
                                          const char* algorithm);
std::optional<std::vector<std::uint8_t>> encode(std::uint32_t windowId, const char* key,
                                                const char* format, int quality);
// What the reading calls read: a stored, well-formed image, for a window that
// has a renderer; shared, so that work off the process thread keeps it while
// the store moves on. Null when either is missing.
std::shared_ptr<const ImageOps::Image> readable(std::uint32_t windowId, const char* key);
// The reading calls on such an image, on any thread.
std::optional<std::string> hashOf(const ImageOps::Image& image, const char* algorithm);
std::optional<std::vector<std::uint8_t>> encodingOf(const ImageOps::Image& image,
                                                    const char* format, int quality);
bool exists(const char* key);

// Removing calls: true when something was removed.
bool destroy(std::uint32_t windowId, const char* key);
bool unload(std::uint32_t windowId, const char* key);

} // namespace Vorel::ImageCalls
