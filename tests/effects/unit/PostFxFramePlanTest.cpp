/*
 * Checks how a frame is planned around its post effects: which passes run on the scene alone,
 * which run after the UI, and where the draw queue is split between them. Each table row is turned
 * into the planner's input by planOf and compared with the whole plan. A second test covers which
 * of two targets holds the result after a chain of passes.
 */
#include "effects/PostFxFramePlan.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

namespace {

using Vorel::PostFxFramePlan;

struct PlanCase {
    const char* name;
    // One letter a pass: S scene-only, U after the UI; lower case: switched off.
    std::string passes;
    // One digit a pass record: 1 with a pipeline; shorter than the passes
    // when records are missing.
    std::string ready;
    bool enabled;
    // Index of the first UI draw in the queue, or negative if there is none.
    std::int64_t boundary;
    std::size_t drawCount;
    VkSampleCountFlagBits samples;
    // Indices into the passes, not counts; passes that do not run are left out.
    std::vector<std::size_t> sceneOnly;
    std::vector<std::size_t> ui;
    std::size_t sceneEnd;
    bool uiPass;
    // The boundary where it lies inside the queue, otherwise the end of the queue; it does not
    // depend on whether the frame is split.
    std::size_t worldParticlesAt;
};

PostFxFramePlan planOf(const PlanCase& row) {
    std::vector<Vorel::PostFxPass> passes;
    for (const char letter : row.passes) {
        Vorel::PostFxPass pass;
        pass.enabled = std::isupper(static_cast<unsigned char>(letter)) != 0;
        pass.uiMode = std::toupper(static_cast<unsigned char>(letter)) == 'S' ? 0 : 1;
        passes.push_back(pass);
    }
    std::vector<bool> ready;
    for (const char digit : row.ready)
        ready.push_back(digit == '1');
    // The vectors are passed by address and live only until this function returns.
    return PostFxFramePlan::make({&passes, &ready, row.enabled, row.boundary, row.drawCount,
                                  row.samples});
}

constexpr auto one = VK_SAMPLE_COUNT_1_BIT;
constexpr auto four = VK_SAMPLE_COUNT_4_BIT;

TEST(PostFxFramePlanTest, GroupsThePassesAndSplitsTheFrameAtTheUiBoundary) {
    // A split needs a scene-only pass that runs, one sample, and a boundary from 0 up to but not
    // including the draw count. In the row with five passes only 0 and 2 run: 1 is switched off, 3
    // has no pipeline and 4 has no record.
    const PlanCase cases[] = {
        {"only UI passes: one scene pass", "UU", "11", true, 3, 5, one, {}, {0, 1}, 5, false, 3},
        {"split inside the queue", "SU", "11", true, 3, 5, one, {0}, {1}, 3, true, 3},
        {"split with no UI draws", "S", "1", true, 5, 5, one, {0}, {}, 5, false, 5},
        {"split before every draw", "S", "1", true, 0, 5, one, {0}, {}, 0, true, 0},
        {"no boundary: never split", "S", "1", true, -1, 5, one, {0}, {}, 5, false, 5},
        {"boundary beyond the queue", "S", "1", true, 7, 5, one, {0}, {}, 5, false, 5},
        {"4 samples: never split", "S", "1", true, 3, 5, four, {0}, {}, 5, false, 3},
        {"unsplit, boundary 0", "U", "1", true, 0, 5, one, {}, {0}, 5, false, 0},
        {"off, failed and missing passes", "SsUSU", "1110", true, 2, 4, one, {0}, {2}, 2, true,
         2},
        {"master switch off", "SU", "11", false, 3, 5, one, {}, {}, 5, false, 3},
        {"empty queue", "S", "1", true, 0, 0, one, {0}, {}, 0, false, 0},
    };
    for (const PlanCase& row : cases) {
        SCOPED_TRACE(row.name);
        const PostFxFramePlan plan = planOf(row);
        EXPECT_EQ(plan.groups.sceneOnly, row.sceneOnly);
        EXPECT_EQ(plan.groups.ui, row.ui);
        EXPECT_EQ(plan.sceneEnd, row.sceneEnd);
        EXPECT_EQ(plan.uiPass, row.uiPass);
        EXPECT_EQ(plan.worldParticlesAt, row.worldParticlesAt);
    }
}

TEST(PostFxFramePlanTest, TheResultAlternatesBetweenTheTargetsPassByPass) {
    const struct {
        std::size_t source;
        std::size_t passes;
        std::size_t result;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 0}, {0, 3, 1}, {1, 0, 1}, {1, 1, 0}, {1, 2, 1}};
    // Each pass reads one target and writes the other, so an odd number of passes ends on the
    // other target and an even number, zero included, on the source.
    for (const auto& row : cases)
        EXPECT_EQ(Vorel::postFxResultTarget(row.source, row.passes), row.result)
            << row.source << " after " << row.passes;
}

} // namespace
