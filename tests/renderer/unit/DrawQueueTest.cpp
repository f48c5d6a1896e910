#include "renderer/DrawQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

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

// Keeps a draw of the mesh for the ticket; whether the ticket found its old one.
bool keep(DrawQueue& queue, Vorel::DrawTicket& ticket, const std::shared_ptr<vkr::Model>& mesh) {
    const DrawQueue::KeptDraw kept = queue.keepDraw(ticket, VK_NULL_HANDLE);
    if (!kept.reused || !kept.draw.model) {
        kept.draw.modelOwner = mesh;
        kept.draw.model = mesh.get();
    }
    EXPECT_EQ(kept.draw.model, mesh.get());
    return kept.reused;
}

TEST(DrawQueueTest, ATicketFindsItsDrawOnlyAtItsPlaceInThePassAfter) {
    DrawQueue queue;
    auto first = std::make_shared<vkr::Model>();
    auto second = std::make_shared<vkr::Model>();
    Vorel::DrawTicket a;
    Vorel::DrawTicket b;
    queue.beginPass();
    EXPECT_FALSE(keep(queue, a, first));
    EXPECT_FALSE(keep(queue, b, second));
    queue.finishPass();
    EXPECT_TRUE(queue.draws().empty());

    queue.beginPass();
    EXPECT_TRUE(keep(queue, a, first));
    EXPECT_TRUE(keep(queue, b, second));
    queue.append();
    queue.finishPass();

    // Swapped places: each finds another's entry, which it overwrites.
    queue.beginPass();
    EXPECT_FALSE(keep(queue, b, second));
    EXPECT_FALSE(keep(queue, a, first));
    // The third place of the pass before is released with the pass.
    queue.finishPass();
    EXPECT_EQ(first.use_count(), 2);

    // A pass that was never recorded: its draws are not drawn, but they are
    // what the pass after starts from. A pass that queues nothing changes nothing.
    queue.beginPass();
    EXPECT_TRUE(keep(queue, b, second));
    queue.beginPass();
    EXPECT_EQ(second.use_count(), 1);
    queue.beginPass();
    EXPECT_TRUE(queue.draws().empty());
    EXPECT_TRUE(keep(queue, b, second));
    EXPECT_FALSE(keep(queue, a, first));
    ASSERT_EQ(queue.draws().size(), 2u);
    EXPECT_EQ(queue.draws()[1].model, first.get());
    queue.finishPass();

    // A queue moved into another (a window's draws set aside) takes its
    // entries along: the tickets find them there, and neither the queue moved
    // from nor an emptied one holds any.
    DrawQueue moved = std::move(queue);
    for (DrawQueue* other : {&queue, &moved}) {
        Vorel::DrawTicket ticket = b;
        other->beginPass();
        EXPECT_EQ(keep(*other, ticket, second), other == &moved);
    }
    moved.clear();
    Vorel::DrawTicket ticket = b;
    EXPECT_FALSE(keep(moved, ticket, second));
    queue.clear();
    moved.clear();
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
}

TEST(DrawQueueTest, AKeptDrawTakesTheTopsOfBothStacksAndTheMainPipeline) {
    DrawQueue queue;
    auto mesh = std::make_shared<vkr::Model>();
    const auto pipeline = reinterpret_cast<VkPipeline>(std::uintptr_t{7});
    Vorel::DrawTicket ticket;
    queue.beginPass();
    queue.pushScissor({{1, 2}, {3, 4}});
    ASSERT_TRUE(queue.openMask(drawOf(queue, mesh)));
    const DrawQueue::KeptDraw masked = queue.keepDraw(ticket, pipeline);
    EXPECT_EQ(masked.draw.stencilReference, 1u);
    EXPECT_TRUE(masked.draw.hasScissor);
    EXPECT_EQ(masked.draw.scissor.extent.height, 4u);
    queue.finishPass();

    // Where the mask's draw, with parameters, stood in the pass before.
    queue.beginPass();
    const DrawQueue::KeptDraw kept = queue.keepDraw(ticket, pipeline);
    EXPECT_FALSE(kept.reused);
    EXPECT_EQ(kept.draw.stencilReference, 0u);
    EXPECT_FALSE(kept.draw.hasScissor);
    EXPECT_EQ(kept.draw.pipeline, pipeline);
    EXPECT_EQ(kept.draw.pipelineKind, PipelineKind::Main);
    EXPECT_EQ(kept.draw.parameters, PendingDraw::noParameters);
}

} // namespace
