/*
 * Renders the same box and mesh, frame after frame, into two targets: one that keeps draws in a
 * DrawQueue and one that declines to keep them and records plain draws. The plain draws are the
 * expected values, so no matrix or colour is worked out by hand. One set of objects runs through
 * the steps in order, so a step starts from whatever state the steps before it left, and
 * reordering the table changes what is tested.
 */
#include "FakeDrawTarget.h"
#include "scene/Box.h"
#include "scene/Renderable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace Vorel {
namespace {

using test::FakeDrawTarget;
using test::FakeTexture;

// An arbitrary non-null value, so the pipeline check can tell that this very handle was carried
// into the kept draw.
const VkPipeline mainPipeline = reinterpret_cast<VkPipeline>(std::uintptr_t{0x1234});

// A target that keeps draws in a queue from frame to frame, like a window's
// renderer.
class KeepingDrawTarget : public FakeDrawTarget {
public:
    // Replaces the base's fixed identity with a field that the resize step can change between
    // frames.
    glm::mat4 getLogicalToNDCTransform() const override { return ndc; }
    // Without a value the renderable falls back to draw(), which is how the plain target ends up
    // with a full list.
    std::optional<DrawQueue::KeptDraw> keepDraw(DrawTicket& ticket) override {
        if (!keeps) {
            return std::nullopt;
        }
        return queue.keepDraw(ticket, mainPipeline);
    }

    bool keeps = true;
    glm::mat4 ndc{1.0f};
    DrawQueue queue;
};

// Compares bytes because a NaN is unequal to itself under ==, which would fail the NaN step even
// for identical matrices.
bool sameBits(const glm::mat4& a, const glm::mat4& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every frame the renderables are drawn through a keeping target and a plain
// one: whatever changed between frames, each kept draw must equal the draw
// built afresh.
TEST(KeptDrawTest, AKeptDrawEqualsTheDrawBuiltAfreshWhateverChanged) {
    FakeTexture fallback(1, 1);
    FakeTexture picture(4, 4);
    KeepingDrawTarget kept;
    KeepingDrawTarget fresh;
    fresh.keeps = false;
    kept.defaultTexture = fallback.get();
    fresh.defaultTexture = fallback.get();
    Box box(AABB(Point(0, 0), Point(10, 5)), 2.0f, 3, glm::vec4(1, 0, 0, 1));
    Renderable mesh(Renderable::Type::Mesh);
    glm::mat4 parent(1.0f);

    KeyFrame from;
    from.flags = KeyFrame::Position | KeyFrame::Colour;
    from.colour = glm::vec4(1.0f);
    KeyFrame to = from;
    to.position = Point(20, 0);
    to.colour = glm::vec4(0.5f);
    Animation slide;
    slide.define({{0.0, from}, {1.0, to}});
    box.addAnimation(std::move(slide));

    vkr::Model triangle;
    triangle.vertices.resize(3);
    triangle.indices = {0, 1, 2};

    struct Step {
        const char* name;
        std::function<void()> change;
        // False leaves the pass unfinished, so the step after it starts from a queue whose last
        // pass never reached finishPass.
        bool recorded = true;
    };
    const Step steps[] = {
        {"first frame", [] {}},
        {"nothing changed", [] {}},
        {"moved", [&] { box.setPosition(3.5f, 1.0f); }},
        {"rotated and scaled", [&] {
             box.setRotation(Angle{1, 0.25});
             box.setScale(2.0f, 0.5f);
         }},
        {"parent moved", [&] { parent[3][0] = 7.0f; }},
        {"parent has a NaN", [&] { parent[1][1] = std::nanf(""); }},
        {"parent back to finite", [&] { parent[1][1] = 1.0f; }},
        {"window resized", [&] { kept.ndc = fresh.ndc = glm::mat4(0.5f); }},
        {"recoloured", [&] { box.setColor(glm::vec4(0, 1, 0, 0.5f)); }},
        {"inherited opacity", [&] { box.setInheritedOpacity(0.25f); }},
        {"texture set", [&] { box.setTexture(picture.handle()); }},
        {"texture cleared", [&] { box.setTexture({}); }},
        {"box reshaped", [&] { box.setRect(AABB(Point(0, 0), Point(30, 30))); }},
        {"animating", [&] {
             box.startAnimation(0, 0.0, false);
             box.animate(0.25);
         }},
        {"animated further", [&] { box.animate(0.75); }},
        {"animation stopped", [&] { box.startAnimation(-1, 0.75, false); }},
        {"mesh published", [&] {
             // The geometry is moved out of its argument, so a copy goes in and the triangle is
             // still whole for the next step.
             vkr::Model copy = triangle;
             mesh.setModelGeometry(std::move(copy));
         }},
        {"mesh published again", [&] {
             vkr::Model copy = triangle;
             mesh.setModelGeometry(std::move(copy));
         }},
        {"custom parameters", [&] { box.setShaderParameters(glm::vec4(1), glm::vec4(2)); }},
        {"parameters cleared", [&] { box.clearShaderParameters(); }},
        {"a frame never recorded", [] {}, false},
        {"nothing changed at the end", [] {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The queue has to live on from frame to frame for keeping to be tested, so it gets a new
        // pass while the recorded lists are emptied.
        kept.queue.beginPass();
        kept.draws.clear();
        fresh.draws.clear();
        // The cast gives both list elements one type, which the braced list needs. Both targets
        // see the same order, so index i means the same draw on either side.
        for (Renderable* renderable : {static_cast<Renderable*>(&box), &mesh}) {
            renderable->render(kept, parent);
            renderable->render(fresh, parent);
        }
        // Draws with parameters take the target's plain path.
        std::vector<const DrawCall*> expected;
        for (const DrawCall& call : fresh.draws) {
            if (!call.parameters) {
                expected.push_back(&call);
            }
        }
        const auto draws = kept.queue.draws();
        ASSERT_EQ(draws.size(), expected.size());
        // Whatever is missing from the queue must have gone through draw() instead.
        EXPECT_EQ(kept.draws.size(), fresh.draws.size() - expected.size());
        for (std::size_t i = 0; i < draws.size(); ++i) {
            const DrawCall& call = *expected[i];
            EXPECT_TRUE(sameBits(draws[i].mvp, call.transform)) << i;
            EXPECT_EQ(draws[i].tint, call.tint) << i;
            EXPECT_EQ(draws[i].model, call.model.get()) << i;
            EXPECT_EQ(draws[i].modelOwner.get(), call.model.get()) << i;
            EXPECT_TRUE(draws[i].texture == call.texture) << i;
            EXPECT_EQ(draws[i].pipeline, mainPipeline);
            EXPECT_EQ(draws[i].pipelineKind, PipelineKind::Main);
            EXPECT_EQ(draws[i].parameters, PendingDraw::noParameters);
        }
        if (step.recorded) {
            kept.queue.finishPass();
        }
    }
}

} // namespace
} // namespace Vorel
