#pragma once

#include "CompositorFixture.h"
#include "images/ImageOps.h"
#include "tests/support/vulkan/ValidationLog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace TeskTest {

using Rgba = std::array<int, 4>;

// A picture: the store's entries and presented frames alike.
struct Picture {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    Rgba at(int x, int y) const;
};

// Toplevels of the test compositor with UIs of boxes, for the image calls.
class WindowImagesFixture : public CompositorFixture {
protected:
    using CompositorFixture::CompositorFixture;
    // Ends the windows, then requires that validation reported nothing.
    void TearDown() override;

    // A configured toplevel of that size whose clear colour is black.
    uint32_t openWindow(int width, int height);
    // A root element filling the canvas, or a child of `parent` placed at
    // `box` inside it; both showing a box of the colour as large as they are.
    int32_t addRoot(uint32_t window, const glm::vec4& colour);
    int32_t addChild(uint32_t window, int32_t parent, const AABB& box, const glm::vec4& colour);
    // Lays the window's UI out and queues its draws, as a frame does.
    void queueUi(uint32_t window);
    // Presents what the window has queued and reads that frame back.
    std::optional<Picture> presentAndCapture(uint32_t window);
    // The store's entry, or nothing.
    static std::optional<Picture> stored(const std::string& key);
    bool hasTexture(uint32_t window, const std::string& key);

    ValidationLog validation_;
};

constexpr glm::vec4 redBox{1, 0, 0, 1};
constexpr glm::vec4 greenBox{0, 1, 0, 1};
constexpr glm::vec4 blueBox{0, 0, 1, 1};
constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba green{0, 255, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};
constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba clear{0, 0, 0, 0};

AABB rect(float x0, float y0, float x1, float y1);

} // namespace TeskTest
