// The process's allocation is counted here; this suite runs as an
// executable of its own for that reason.
#include "scene/Box.h"
#include "ui/UserInterface.h"

#include "tests/support/allocation/CountingAllocation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

Vorel::KeyFrame positionKey(float y) {
    Vorel::KeyFrame key;
    key.flags = Vorel::KeyFrame::Position;
    key.position = Point(0, y);
    return key;
}

// A frame reads an animated element from every allocation it holds: the
// animation and its keys live in the element's renderable, so that animating
// an element allocates nothing, neither when it starts nor on its frames
// (looping, or departing from the renderable's state at start).
TEST(AnimatedElementAllocation, AnimatingAnElementAllocatesNothing) {
    struct Case {
        std::string name;
        void (*define)(Vorel::Animation&);
    };
    const std::vector<Case> cases{
        {"three keys",
         [](Vorel::Animation& animation) {
             animation.define({{0.0, positionKey(0)}, {0.5, positionKey(1)}, {1.0, positionKey(0)}});
         }},
        {"from the state at start",
         [](Vorel::Animation& animation) {
             animation.define({{0.5, positionKey(1)}, {1.0, positionKey(0)}});
         }},
    };
    for (const Case& c : cases) {
        Vorel::UserInterface ui(Point(64, 64));
        const int32_t root = ui.createElement();
        ui.attach(root);
        const int32_t id = ui.createElement();
        ui.attach(root, static_cast<uint64_t>(id));
        const auto box = std::make_shared<Vorel::Box>(AABB(Point(0, 0), Point(1, 1)), 0.0f, 1,
                                                      glm::vec4(1.0f));
        ui.findElement(id)->renderable = box;
        ui.prepareAndComputeCombinedHash(0.0);

        const std::size_t before = TeskTest::allocationsOnThisThread();
        Vorel::Animation animation;
        c.define(animation);
        animation.looping = true;
        box->addAnimation(std::move(animation));
        box->startAnimation(0, 0.0, false);
        for (int frame = 1; frame <= 90; ++frame) {
            ui.prepareAndComputeCombinedHash(frame / 30.0);
        }
        EXPECT_EQ(TeskTest::allocationsOnThisThread() - before, 0u) << c.name;
        EXPECT_NE(box->getAnimationTransform(), glm::mat4(1.0f)) << c.name;
    }
}

} // namespace
