/*
 * Puts windows with UIs of plain boxes on screen and brings their pictures back, either from a
 * presented frame or from the image store. A drawing test goes from openWindow through addRoot and
 * addChild to queueUi and presentAndCapture. addChild and queueUi only look the window's UI up, so
 * addRoot or the test itself must have ensured it before.
 */
#include "WindowImagesFixture.h"

#include "renderer/TexturePool.h"
#include "scene/Box.h"

namespace TeskTest {

Rgba Picture::at(int x, int y) const {
    // Rows lie one after another with four bytes a pixel: (160, 120) in a picture 320 wide starts
    // at (120 * 320 + 160) * 4 = 154240. The point must lie inside the picture.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

AABB rect(float x0, float y0, float x1, float y1) {
    return AABB(Point(x0, y0), Point(x1, y1));
}

void WindowImagesFixture::TearDown() {
    compositor_.cleanup();
    EXPECT_EQ(validation_.text(), "");
}

uint32_t WindowImagesFixture::openWindow(int width, int height) {
    const TeskWindowCreateOptions request = toplevelRequest(width, height, "tesk-images");
    const uint32_t id = tesk_create_window(&request);
    EXPECT_NE(id, 0u);
    // A failed creation gives id 0, and the && then skips presenting. A fatal assertion cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(id && presentColour(id, 0.0f, 0.0f, 0.0f));
    return id;
}

int32_t WindowImagesFixture::addRoot(uint32_t id, const glm::vec4& colour) {
    Vorel::Window& target = window(id);
    auto ui = uiRegistry_.ensure(id, target.width, target.height);
    const int32_t element = ui->createElement();
    ui->attach(element);
    ui->findElement(element)->renderable =
        std::make_shared<Vorel::Box>(AABB(Point(0, 0), ui->canvasSize), 0.0f, 1, colour);
    return element;
}

int32_t WindowImagesFixture::addChild(uint32_t id, int32_t parent, const AABB& box,
                                      const glm::vec4& colour) {
    auto ui = uiRegistry_.get(id);
    const int32_t element = ui->createElement();
    ui->attach(parent, static_cast<uint64_t>(element));
    Vorel::UiElement& child = *ui->findElement(element);
    // This box places the element inside its parent; the drawable below starts at its own origin
    // and takes over only the size.
    child.item.hasAabb = true;
    child.item.aabb = box;
    child.renderable =
        std::make_shared<Vorel::Box>(AABB(Point(0, 0), box.size), 0.0f, 1, colour);
    return element;
}

void WindowImagesFixture::queueUi(uint32_t id) {
    auto ui = uiRegistry_.get(id);
    ui->prepareAndComputeCombinedHash(0.0);
    ui->drawPrepared(*window(id).renderer);
}

std::optional<Picture> WindowImagesFixture::presentAndCapture(uint32_t id) {
    Vorel::Window& target = window(id);
    if (!target.renderer->request_swapchain_capture())
        return std::nullopt;
    // Marks the window as having something to present, so that the loop below can produce the
    // frame the capture waits for.
    target.needsPresent = true;
    Picture frame;
    const bool taken = pumpUntil([&] {
        compositor_.presentWindow(id);
        return target.renderer->poll_swapchain_capture(frame.pixels, frame.width, frame.height);
    });
    return taken ? std::optional<Picture>(std::move(frame)) : std::nullopt;
}

std::optional<Picture> WindowImagesFixture::stored(const std::string& key) {
    const Vorel::ImageOps::Image* image = Vorel::ImageOpsGlobal().find(key);
    if (!image)
        return std::nullopt;
    // The pixels are copied, so the picture outlives a later change of the entry.
    return Picture{{image->pixels.begin(), image->pixels.end()}, image->width, image->height};
}

bool WindowImagesFixture::hasTexture(uint32_t id, const std::string& key) {
    return window(id).renderer->texturePool->try_get(key) != nullptr;
}

} // namespace TeskTest
