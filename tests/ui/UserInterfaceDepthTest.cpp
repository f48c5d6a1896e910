/*
 * Checks the limit on tree depth from two sides: single chains grown until attach() refuses, and
 * two chains joined just within or beyond the limit. growChain() builds the chains and CapturedLog
 * collects the warning that a refusal must leave. A chain of full depth is also laid out, hashed,
 * drawn, hit-tested and destroyed, since these walks must cope with the deepest tree attach()
 * allows.
 */
#include "app/Logger.h"
#include "tests/ui/RecordingSurface.h"
#include "tests/ui/UiTreeFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Vorel::UserInterface;

constexpr size_t deepest = UserInterface::maxTreeDepth;

// Keeps the rows logged meanwhile for the test to read.
struct CapturedLog {
    // Saved by the member initialiser, which runs before the constructor body puts the new logger
    // in place. The tests declare the log before the tree, so the old logger returns only after
    // the tree is gone.
    std::shared_ptr<Logger> previous = Logger::instance;
    CapturedLog() { Logger::instance = std::make_shared<Logger>(nullptr); }
    ~CapturedLog() { Logger::instance = previous; }
    std::vector<std::string> warnings() {
        std::vector<std::string> texts;
        for (const Logger::LogRow& row : Logger::instance->drainBuffer()) {
            if (row.level == Logger::Level::Warn) {
                texts.push_back(row.text);
            }
        }
        return texts;
    }
};

// A chain of elements, each the only child of the one before; `top` is the
// first, `bottom` the last.
struct Chain {
    int32_t top = -1;
    int32_t bottom = -1;
    size_t length = 0;
};

// Grows a chain by one element below its bottom, or above its top, until
// it has `length` elements or an attachment is refused.
Chain growChain(UserInterface& ui, size_t length, bool downwards) {
    Chain chain;
    chain.top = chain.bottom = ui.createElement();
    // length counts the elements actually joined: break skips the increment, and the refused
    // element stays in the UI without a parent. The chain is not made a root here, so callers
    // attach its top themselves.
    for (chain.length = 1; chain.length < length; ++chain.length) {
        const int32_t next = ui.createElement();
        // Growing upwards puts the whole chain below a new parent, so the limit has to count the
        // levels under the child as well as those above.
        const bool attached = downwards ? ui.attach(chain.bottom, static_cast<uint64_t>(next))
                                        : ui.attach(next, static_cast<uint64_t>(chain.top));
        if (!attached) {
            break;
        }
        (downwards ? chain.bottom : chain.top) = next;
    }
    return chain;
}

TEST(UserInterfaceDepthTest, AChainStopsAtTheDepthLimitAndEveryWalkCopesWithIt) {
    for (const bool downwards : {true, false}) {
        SCOPED_TRACE(downwards ? "grown downwards" : "grown upwards");
        CapturedLog log;
        UiTest::UiTree tree(Point(400, 300));
        UiTest::RecordingSurface surface;
        const Chain chain = growChain(*tree.ui, 50000, downwards);
        ASSERT_EQ(chain.length, deepest);
        const std::vector<std::string> warnings = log.warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("the element tree would be deeper than 1024 levels"),
                  std::string::npos)
            << warnings[0];

        tree.ui->attach(chain.top);
        for (int32_t id = chain.bottom; id != -1; id = tree.ui->findParentOf(id)) {
            Vorel::UiElement& element = tree.at(id);
            element.hitTarget = true;
            element.clipToBounds = true;
            element.layout.padding = {0.1f, 0.1f, 0.1f, 0.1f};
            element.renderable = std::make_shared<UiTest::LoggedRenderable>("e", surface.log);
        }
        // The top composes its subtree offscreen, which prepares it again.
        tree.at(chain.top).opacityMode = 1;

        const uint64_t hash = tree.ui->prepareAndComputeCombinedHash(1.0);
        EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(1.0), hash);
        // Each level above adds 0.1 of padding: 1023 * 0.1 = 102.3. That leaves about 195 by 95 at
        // the bottom, so the point (200, 150) tested below still falls inside it.
        EXPECT_NEAR(tree.at(chain.bottom).bounds.min.x, 0.1f * (deepest - 1), 0.05f);
        tree.ui->drawPrepared(surface);
        EXPECT_EQ(surface.log.size(), 3 * deepest + 3)
            << "a clip, a draw and an unclip each, and the offscreen pass";
        EXPECT_EQ(tree.ui->findAt(Point(200, 150)), chain.bottom);

        tree.ui->destroyElement(chain.top);
        EXPECT_EQ(tree.ui->findElement(chain.bottom), nullptr);
        EXPECT_TRUE(tree.ui->roots.empty());
    }
}

TEST(UserInterfaceDepthTest, JoiningChainsIsRefusedWhenTheTreeWouldGrowTooDeep) {
    struct Case {
        size_t parentChain;
        size_t childChain;
        bool joins;
    };
    // The joined depth is the sum of both lengths, with 1024 still allowed: 512 + 512 joins, 512 +
    // 513 does not.
    const Case cases[] = {
        {deepest - 1, 1, true},
        {deepest, 1, false},
        {deepest / 2, deepest / 2, true},
        {deepest / 2, deepest / 2 + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parentChain) + " above " + std::to_string(c.childChain));
        CapturedLog log;
        UiTest::UiTree tree;
        const Chain parent = growChain(*tree.ui, c.parentChain, true);
        const Chain child = growChain(*tree.ui, c.childChain, false);
        tree.ui->attach(parent.top);
        EXPECT_EQ(tree.ui->attach(parent.bottom, static_cast<uint64_t>(child.top)), c.joins);
        // A refusal must change nothing: the child still has no parent.
        EXPECT_EQ(tree.ui->findParentOf(child.top), c.joins ? parent.bottom : -1);
        EXPECT_EQ(log.warnings().size(), c.joins ? 0u : 1u);
        // Moving a joined chain elsewhere in its own tree never makes it deeper.
        if (c.joins) {
            EXPECT_TRUE(tree.ui->attach(parent.top, static_cast<uint64_t>(child.top)));
        }
    }
}

} // namespace
