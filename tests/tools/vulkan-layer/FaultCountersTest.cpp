/*
 * Follows a fault from its rule to the result a caller sees. FaultCounters counts calls per entry
 * point and answers each with a VkResult to inject or with nothing. mergeInjected combines such a
 * result with the one a real call returned, and callWithInjected decides whether the real call is
 * made at all. The counters keep running totals, so the number and order of count() calls matter,
 * and each test builds its own object.
 */
#include "tools/vulkan-layer/FaultCounters.h"

#include "CaseName.h"
#include "tools/vulkan-layer/FaultConfig.h"
#include "tools/vulkan-layer/InjectedResult.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace TeskVulkanLayer {
namespace {

using TeskVulkanLayer::PrintTo;

// The answer of count() for a call that no rule touches.
constexpr auto none = std::nullopt;

// Advances the caller's counters by `calls` and returns the answers in order, so element 0 belongs
// to the first call only if the counters are fresh.
std::vector<std::optional<VkResult>> firstCalls(FaultCounters& counters, FaultEntryPoint entry,
                                                int calls) {
    std::vector<std::optional<VkResult>> results;
    for (int i = 0; i < calls; ++i)
        results.push_back(counters.count(entry));
    return results;
}

// One schedule and the answers it must give. The length of `expected` also sets how many calls are
// made, so adding an element extends the run.
struct ScheduleCase {
    const char* name;
    const char* faults;
    std::vector<std::optional<VkResult>> expected;
};

class VulkanLayerFaultScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(VulkanLayerFaultScheduleTest, InjectsOnTheChosenCalls) {
    FaultCounters counters(FaultConfig::parse(GetParam().faults).rules);
    EXPECT_EQ(firstCalls(counters, FaultEntryPoint::QueueSubmit,
                         static_cast<int>(GetParam().expected.size())),
              GetParam().expected);
}

// Two different errors, so that a row with two rules can show which of them answered.
constexpr VkResult lost = VK_ERROR_DEVICE_LOST;
constexpr VkResult stale = VK_ERROR_OUT_OF_DATE_KHR;

// With @every3, seven calls inject on the third and sixth. In FirstMatchWins, call 2 matches both
// rules and gets the out-of-date result from the first, while call 4 matches only @every2 and gets
// device lost. vkQueueSubmit2 is an entry point of its own, so its rule leaves vkQueueSubmit
// alone.
INSTANTIATE_TEST_SUITE_P(
    Schedules, VulkanLayerFaultScheduleTest,
    ::testing::Values(ScheduleCase{"NoRule", "", {none, none, none}},
                      ScheduleCase{"OnlyNth",
                                   "fail=vkQueueSubmit@2:VK_ERROR_DEVICE_LOST",
                                   {none, lost, none, none}},
                      ScheduleCase{"EveryNth",
                                   "fail=vkQueueSubmit@every3:VK_ERROR_DEVICE_LOST",
                                   {none, none, lost, none, none, lost, none}},
                      ScheduleCase{"FromNth",
                                   "fail=vkQueueSubmit@3+:VK_ERROR_DEVICE_LOST",
                                   {none, none, lost, lost, lost}},
                      // The first matching rule wins; the others still see their calls counted.
                      ScheduleCase{"FirstMatchWins",
                                   "fail=vkQueueSubmit@2:VK_ERROR_OUT_OF_DATE_KHR;"
                                   "fail=vkQueueSubmit@every2:VK_ERROR_DEVICE_LOST",
                                   {none, stale, none, lost}},
                      ScheduleCase{"OtherEntryPoint",
                                   "fail=vkQueueSubmit2@1+:VK_ERROR_DEVICE_LOST",
                                   {none, none}}),
    CaseName());

// The two submits come first on purpose: with a shared count, the first present would already be
// call 3 and the rule for call 2 would never match.
TEST(VulkanLayerFaultCountersTest, CountsEachEntryPointOnItsOwn) {
    FaultCounters counters(
        FaultConfig::parse("fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR").rules);
    EXPECT_EQ(counters.count(FaultEntryPoint::QueueSubmit), none);
    EXPECT_EQ(counters.count(FaultEntryPoint::QueueSubmit), none);
    EXPECT_EQ(counters.count(FaultEntryPoint::QueuePresent), none);
    EXPECT_EQ(counters.count(FaultEntryPoint::QueuePresent), stale);
}

// `real` is what the call returned, `injected` what the rule asks for, and `answer` what the merge
// must give back.
struct MergeCase {
    const char* name;
    VkResult real;
    VkResult injected;
    VkResult answer;
};

class VulkanLayerInjectedResultTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(VulkanLayerInjectedResultTest, MergesWithTheRealResult) {
    EXPECT_EQ(mergeInjected(GetParam().real, GetParam().injected), GetParam().answer);
}

// An injected error replaces the real result even if that is itself an error. An injected status
// such as VK_SUBOPTIMAL_KHR replaces VK_SUCCESS but gives way to a real failure or another real
// status, so it cannot mask what actually happened.
INSTANTIATE_TEST_SUITE_P(
    Results, VulkanLayerInjectedResultTest,
    ::testing::Values(
        MergeCase{"SuboptimalAfterSuccess", VK_SUCCESS, VK_SUBOPTIMAL_KHR, VK_SUBOPTIMAL_KHR},
        MergeCase{"StatusKeepsRealFailure", VK_ERROR_OUT_OF_DATE_KHR, VK_SUBOPTIMAL_KHR,
                  VK_ERROR_OUT_OF_DATE_KHR},
        MergeCase{"StatusKeepsRealStatus", VK_SUBOPTIMAL_KHR, VK_INCOMPLETE, VK_SUBOPTIMAL_KHR},
        MergeCase{"ErrorReplacesSuccess", VK_SUCCESS, VK_ERROR_OUT_OF_DATE_KHR,
                  VK_ERROR_OUT_OF_DATE_KHR},
        MergeCase{"ErrorReplacesFailure", VK_ERROR_SURFACE_LOST_KHR, VK_ERROR_DEVICE_LOST,
                  VK_ERROR_DEVICE_LOST}),
    CaseName());

// For these results the call must not run, and the skip callback runs exactly once in its place.
// VK_TIMEOUT and VK_NOT_READY are positive codes like VK_SUBOPTIMAL_KHR, so the sign of a result
// alone does not decide whether the call is made.
TEST(VulkanLayerInjectedCallTest, ErrorsAndWaitsReplaceTheCall) {
    for (VkResult injected : {VK_ERROR_DEVICE_LOST, VK_TIMEOUT, VK_NOT_READY}) {
        int calls = 0, skips = 0;
        const VkResult answer = callWithInjected(
            injected,
            [&] {
                ++calls;
                // Differs from all three injected values, so the answer checked below cannot have
                // come from the call.
                return VK_SUCCESS;
            },
            [&] { ++skips; });
        EXPECT_EQ(answer, injected);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(skips, 1);
    }
}

// VK_SUBOPTIMAL_KHR describes a call that did its work, so the call has to run before the status
// is reported. Without an injected result, the call's own result comes back unchanged.
TEST(VulkanLayerInjectedCallTest, StatusCodesFollowTheCall) {
    int calls = 0;
    const auto call = [&] {
        ++calls;
        return VK_SUCCESS;
    };
    // FAIL returns from the function it stands in, so here it leaves only the lambda; the recorded
    // failure still fails the test.
    const auto skip = [] { FAIL() << "skipped a call that should have gone down"; };
    EXPECT_EQ(callWithInjected(VK_SUBOPTIMAL_KHR, call, skip), VK_SUBOPTIMAL_KHR);
    EXPECT_EQ(callWithInjected(std::nullopt, call, skip), VK_SUCCESS);
    // One call for each of the two invocations above.
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace TeskVulkanLayer
