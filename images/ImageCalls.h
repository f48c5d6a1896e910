#pragma once

#include "images/Gradient.h"

#include <cstdint>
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
bool exists(const char* key);

// Removing calls: true when something was removed.
bool destroy(std::uint32_t windowId, const char* key);
bool unload(std::uint32_t windowId, const char* key);

} // namespace Vorel::ImageCalls
