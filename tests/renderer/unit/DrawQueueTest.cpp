#include "renderer/DrawQueue.h"

#include <gtest/gtest.h>

namespace {

using Vorel::DrawQueue;
using Vorel::PendingDraw;
using Vorel::PipelineKind;

// A draw of the mesh whose parameters in the queue carry the tag.
PendingDraw drawOf(DrawQueue& queue, std::shared_ptr<vkr::Model> model, float tag = 0.0f) {
    PendingDraw draw;
    draw.model = model.get();
    draw.modelOwner = std::move(model);
    Vorel::DrawParameters parameters;
    parameters.user0 = glm::vec4(tag);
    draw.parameters = queue.addParameters(std::move(parameters));
    return draw;
}

TEST(DrawQueueTest, DrawsTakeTheTopsOfBothStacksWhenQueued) {
    DrawQueue queue;
    auto mesh = std::make_shared<vkr::Model>();
    queue.queue(drawOf(queue, mesh));
    queue.pushScissor({{10, 10}, {100, 100}});
    queue.pushScissor({{50, 0}, {100, 20}});
    ASSERT_TRUE(queue.openMask(drawOf(queue, mesh)));
    queue.queue(drawOf(queue, mesh));
    queue.popScissor();
    queue.closeMask();
    queue.popScissor();
    queue.popScissor();

    const auto& draws = queue.draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_FALSE(draws[0].hasScissor);
    EXPECT_EQ(draws[0].stencilReference, 0u);
    EXPECT_EQ(draws[1].pipelineKind, PipelineKind::MaskIncrement);
    EXPECT_EQ(draws[1].stencilReference, 0u);
    EXPECT_EQ(draws[2].stencilReference, 1u);
    EXPECT_TRUE(draws[2].hasScissor);
    EXPECT_EQ(draws[2].scissor.offset.x, 50);
    EXPECT_EQ(draws[2].scissor.offset.y, 10);
    EXPECT_EQ(draws[2].scissor.extent.width, 60u);
    EXPECT_EQ(draws[2].scissor.extent.height, 10u);
    EXPECT_EQ(draws[3].pipelineKind, PipelineKind::MaskDecrement);
    EXPECT_EQ(draws[3].stencilReference, 1u);
    EXPECT_EQ(draws[3].scissor.extent.width, 100u);
    EXPECT_EQ(queue.maskDepth(), 0u);
    EXPECT_TRUE(queue.scissors().empty());
    EXPECT_EQ(mesh.use_count(), 5);
    queue.clear();
    EXPECT_EQ(mesh.use_count(), 1);
}

TEST(DrawQueueTest, AMaskEndReplaysItsBeginWhateverChangedSince) {
    DrawQueue queue;
    auto outer = std::make_shared<vkr::Model>();
    auto inner = std::make_shared<vkr::Model>();
    ASSERT_TRUE(queue.openMask(drawOf(queue, outer, 1.0f)));
    ASSERT_TRUE(queue.openMask(drawOf(queue, inner, 2.0f)));
    queue.closeMask();
    queue.closeMask();
    queue.closeMask();
    const auto& draws = queue.draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[2].model, inner.get());
    EXPECT_EQ(queue.parametersOf(draws[2])->user0.x, 2.0f);
    EXPECT_EQ(draws[2].stencilReference, 2u);
    EXPECT_EQ(draws[3].model, outer.get());
    EXPECT_EQ(queue.parametersOf(draws[3])->user0.x, 1.0f);
    EXPECT_EQ(draws[3].stencilReference, 1u);
}

TEST(DrawQueueTest, TheDeepestLevelIs254) {
    DrawQueue queue;
    auto mesh = std::make_shared<vkr::Model>();
    for (std::uint32_t level = 1; level <= 254; ++level)
        ASSERT_TRUE(queue.openMask(drawOf(queue, mesh))) << level;
    EXPECT_FALSE(queue.openMask(drawOf(queue, mesh)));
    EXPECT_EQ(queue.maskDepth(), 254u);
    EXPECT_EQ(queue.draws().size(), 254u);
}

} // namespace
