#pragma once

#include "MemoryAssets.h"
#include "RendererFixture.h"

#include <array>
#include <optional>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TeskTest {

// R, G, B, A of one read-back pixel, and the colours the pixel tests draw.
using Pixel = std::array<int, 4>;
constexpr Pixel redPixel{255, 0, 0, 255};
constexpr Pixel greenPixel{0, 255, 0, 255};
constexpr Pixel bluePixel{0, 0, 255, 255};
constexpr Pixel blackPixel{0, 0, 0, 255};
// Opaque red as a mesh's vertex colour.
constexpr std::array<float, 4> red{1, 0, 0, 1};

// One presented frame read back from the swapchain.
struct CapturedFrame {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;

    // R, G, B, A of the pixel at (x, y).
    std::array<int, 4> at(int x, int y) const;
};

// A renderer that is up and draws frames.
class FrameFixture : public RendererFixture {
protected:
    // Opens the window with the faults and brings the renderer up, with an
    // (empty) asset store, so that it has a texture pool.
    void bringUp(const std::string& faults = {});
    // bringUp() with a black clear colour, the background of pixel tests.
    void bringUpOverBlack();
    // render(), capturing what it printed.
    Vorel::RendererResult renderFrame();
    // Waits until the GPU has finished everything submitted so far.
    void waitForGpu();
    // Renders one frame with a capture requested and reads it back; the
    // frame must be presented.
    CapturedFrame captureFrame();
    // Queues `draw` and renders, frame after frame (at most ten), until a
    // frame recovers from a lost device; that frame's result. What every
    // frame printed is appended to `printed` when given.
    Vorel::RendererResult renderUntilRecovery(const std::function<void()>& draw,
                                              std::string* printed = nullptr);
    // Begins a new draw pass; pass() is the current one (begun when none is).
    Vorel::DrawPass& beginPass();
    Vorel::DrawPass& pass();

    MemoryAssets store_;
    std::optional<Vorel::DrawPass> pass_;
};

// A rectangle of one colour in logical pixels, as two clockwise triangles.
std::shared_ptr<vkr::Model> quad(float x0, float y0, float x1, float y1,
                                 const std::array<float, 4>& colour);

// Every channel of the pixel within `tolerance` of the expected value.
::testing::AssertionResult pixelNear(const std::array<int, 4>& actual,
                                     const std::array<int, 4>& expected, int tolerance = 2);

} // namespace TeskTest
