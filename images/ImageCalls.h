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
