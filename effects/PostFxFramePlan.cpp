/*
 * Decides how a frame's queued draws are divided around post-processing. The runnable passes are
 * sorted into groups first, because only a scene-only pass makes a split worthwhile; the UI
 * boundary and sample count then decide whether it happens.
 */
#include "effects/PostFxFramePlan.h"

namespace Vorel {
namespace {

renderer_detail::PostFxPassGroups passGroups(const PostFxFramePlan::Frame& frame) {
    renderer_detail::PostFxPassGroups groups;
    if (!frame.enabled)
        return groups;
    const std::vector<PostFxPass>& passes = *frame.passes;
    const std::vector<bool>& ready = *frame.ready;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        if (!passes[i].enabled || i >= ready.size() || !ready[i])
            continue;
        (passes[i].uiMode == 0 ? groups.sceneOnly : groups.ui).push_back(i);
    }
    return groups;
}

} // namespace

PostFxFramePlan PostFxFramePlan::make(const Frame& frame) {
    PostFxFramePlan plan;
    plan.groups = passGroups(frame);
    const std::int64_t boundary = frame.uiBoundary;
    const std::size_t drawCount = frame.drawCount;
    // A boundary equal to the draw count is accepted. With 10 draws and a split, boundary 6 gives
    // sceneEnd 6 and a UI pass, and boundary 10 gives no UI pass. Unsplit, boundary 6 gives
    // sceneEnd 10 with particles at 6.
    const bool boundaryInQueue =
        boundary >= 0 && static_cast<std::uint64_t>(boundary) <= drawCount;
    // A multisampled scene has no UI pass: its UI is drawn in the scene pass.
    const bool split = !plan.groups.sceneOnly.empty() && boundaryInQueue &&
                       frame.samples == VK_SAMPLE_COUNT_1_BIT;
    plan.sceneEnd = split ? static_cast<std::size_t>(boundary) : drawCount;
    plan.uiPass = split && plan.sceneEnd < drawCount;
    plan.worldParticlesAt = boundaryInQueue && static_cast<std::size_t>(boundary) < plan.sceneEnd
                                ? static_cast<std::size_t>(boundary)
                                : plan.sceneEnd;
    return plan;
}

} // namespace Vorel
