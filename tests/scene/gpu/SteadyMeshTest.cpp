#include "FrameFixture.h"

#include "renderer/MeshUploadManager.h"
#include "scene/Box.h"
#include "scene/RendererDrawTarget.h"

namespace TeskTest {
namespace {

// A renderable drawn frame after frame through a window's renderer: its mesh
// must stay on the device between frames and be copied again only when it
// changes.
class SteadyMeshTest : public FrameFixture {
protected:
    void SetUp() override {
        bringUp();
    }
    // Queues the renderable as the only draw of a frame and presents it;
    // true when the frame recorded mesh copies.
    bool drawFrame(Vorel::Renderable& renderable) {
        Vorel::RendererDrawTarget target(beginPass());
        renderable.render(target, glm::mat4(1.0f));
        const Vorel::RendererResult result = renderFrame();
        EXPECT_TRUE(result.ok()) << result.message << output_.errors;
        return renderer_->mesh_uploads->uploadsRecorded();
    }
    Vorel::MeshUploadManager::DrawBinding bindingOf(Vorel::Renderable& renderable) {
        Vorel::MeshUploadManager::DrawBinding binding;
        EXPECT_TRUE(renderer_->mesh_uploads->bindingFor(*renderable.getModel(), binding));
        return binding;
    }
};

TEST_F(SteadyMeshTest, AnUnchangedRenderableKeepsItsDeviceRangeAndIsNotCopiedAgain) {
    Vorel::Box box(AABB(Point(10, 10), Point(90, 50)), 6.0f, 4, glm::vec4(1, 0, 0, 1));
    ASSERT_TRUE(drawFrame(box));
    const auto first = bindingOf(box);
    // More frames than the renderer has in flight, so that the leases of
    // the first frames were all released meanwhile.
    for (int frame = 0; frame < 6; ++frame) {
        EXPECT_FALSE(drawFrame(box)) << "frame " << frame + 2;
        const auto steady = bindingOf(box);
        EXPECT_EQ(steady.vertexBuffer, first.vertexBuffer);
        EXPECT_EQ(steady.vertexOffset, first.vertexOffset) << "frame " << frame + 2;
        EXPECT_EQ(steady.indexOffset, first.indexOffset) << "frame " << frame + 2;
    }
    // A colour or opacity travels with the draw; a change of shape is copied again.
    box.setColor(glm::vec4(0, 1, 0, 1));
    box.setInheritedOpacity(0.5f);
    EXPECT_FALSE(drawFrame(box));
    box.setRect(AABB(Point(10, 10), Point(90, 60)));
    EXPECT_TRUE(drawFrame(box));
}

} // namespace
} // namespace TeskTest
