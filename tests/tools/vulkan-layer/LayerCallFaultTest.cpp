/*
 * Injects faults into device-level Vulkan calls through the layer and checks what the caller gets
 * back. The parameterised test makes an instance with a fault rule, prepares a device where the
 * call needs one, repeats the call and compares the results with the expected list. The tests
 * after the table share the fixture but look past the result code: they use the fence and the
 * timeline semaphore to see whether a submission really ran, and when. An instance must exist
 * before a device is made, and the fence must be reset before a submission may signal it.
 */
#include "CaseName.h"
#include "LayerDeviceFixture.h"
#include "tests/support/vulkan/VulkanTestError.h"

#include <gtest/gtest.h>

#include <chrono>

namespace TeskVulkanLayer {
namespace {

using TeskVulkanLayer::PrintTo;

// Device-level calls that need no window, each made so that it succeeds
// unless a fault is injected.
enum class Call {
    CreateDevice,
    QueueSubmit,
    QueueSubmit2,
    WaitForFences,
    WaitSemaphores,
    GetSemaphoreCounterValue
};

// The length of `expected` also sets how often the call is made, so showing that a fault ends
// takes one entry past the faulty call. {lost, ok} makes two calls: the first must fail and the
// second must pass.
struct CallFaultCase {
    const char* name;
    const char* faults;
    Call call;
    std::vector<VkResult> expected;
};

class VulkanLayerCallFaultTest : public LayerDeviceFixture,
                                 public ::testing::WithParamInterface<CallFaultCase> {
protected:
    // The fence and the semaphore belong to the device, so they go before the base class destroys
    // it. In the CreateDevice cases `device_` stays null and there is nothing to release here. If
    // prepareDevice threw halfway, a handle may still be null, which the vkDestroy calls accept.
    void TearDown() override {
        if (device_) {
            vkDestroyFence(device_, fence_, nullptr);
            vkDestroySemaphore(device_, timeline_, nullptr);
        }
        LayerDeviceFixture::TearDown();
    }

    // A device with a signalled fence and a timeline semaphore at 0. Throws
    // when one cannot be made, which ends the test.
    void prepareDevice() {
        // The renderer's device has timelineSemaphore and synchronization2 enabled, which the
        // semaphore calls and vkQueueSubmit2 need.
        TeskTest::requireVkSuccess(createRendererDevice(&device_), "vkCreateDevice");
        auto fenceInfo = vkStructure<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
        fenceInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        TeskTest::requireVkSuccess(vkCreateFence(device_, &fenceInfo, nullptr, &fence_),
                                   "vkCreateFence");
        auto type =
            vkStructure<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
        type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
        auto semaphoreInfo =
            vkStructure<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
        // Without this link Vulkan would make a binary semaphore, which has no counter to wait on
        // or read.
        semaphoreInfo.pNext = &type;
        TeskTest::requireVkSuccess(vkCreateSemaphore(device_, &semaphoreInfo, nullptr, &timeline_),
                                   "vkCreateSemaphore");
    }

    // The waits use a timeout of zero and still succeed: the fence starts signalled and the
    // semaphore's counter is already at the awaited 0. A submission of zero batches with no fence
    // is valid too, so a result other than VK_SUCCESS points to the injected rule.
    VkResult callOnce(Call call) {
        const uint64_t reached = 0;
        auto wait = vkStructure<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
        wait.semaphoreCount = 1;
        wait.pSemaphores = &timeline_;
        wait.pValues = &reached;
        switch (call) {
        case Call::CreateDevice:
            // The base fixture keeps the devices that were made and destroys them at teardown, so
            // no handle is needed here.
            return createDevice({}, nullptr);
        case Call::QueueSubmit:
            return vkQueueSubmit(queueOf(device_), 0, nullptr, VK_NULL_HANDLE);
        case Call::QueueSubmit2:
            return vkQueueSubmit2(queueOf(device_), 0, nullptr, VK_NULL_HANDLE);
        case Call::WaitForFences:
            return vkWaitForFences(device_, 1, &fence_, VK_TRUE, 0);
        case Call::WaitSemaphores:
            return vkWaitSemaphores(device_, &wait, 0);
        case Call::GetSemaphoreCounterValue: {
            uint64_t value = 0;
            return vkGetSemaphoreCounterValue(device_, timeline_, &value);
        }
        }
        // Reached only by a value outside the enum, since each enumerator returns above.
        return VK_ERROR_UNKNOWN;
    }

    VkDevice device_ = VK_NULL_HANDLE;
    VkFence fence_ = VK_NULL_HANDLE;
    VkSemaphore timeline_ = VK_NULL_HANDLE;
};

TEST_P(VulkanLayerCallFaultTest, AnswersTheInjectedResultOnTheChosenCalls) {
    const auto& fault = GetParam();
    ASSERT_EQ(createInstance(fault.faults), VK_SUCCESS);
    // prepareDevice calls vkCreateDevice itself and would use up a count: with `vkCreateDevice@2`,
    // the first call under test would then be the second one and fail.
    if (fault.call != Call::CreateDevice)
        prepareDevice();
    std::vector<VkResult> results;
    for (std::size_t i = 0; i < fault.expected.size(); ++i)
        results.push_back(callOnce(fault.call));
    // Comparing whole lists checks the position of a fault as well as its value: {ok, timeout, ok}
    // does not match a timeout that came one call early.
    EXPECT_EQ(results, fault.expected);
}

constexpr VkResult ok = VK_SUCCESS;
constexpr VkResult lost = VK_ERROR_DEVICE_LOST;
constexpr VkResult timeout = VK_TIMEOUT;
constexpr VkResult noMemory = VK_ERROR_OUT_OF_HOST_MEMORY;

// The rules take three forms: `@2` hits just the second call, `@2+` the second and those after it,
// `@every2` the second, the fourth and so on. Three calls under `@2+` therefore give {ok,
// noMemory, noMemory}, and four under `@every2` give {ok, noMemory, ok, noMemory}. The ByAlias
// cases name the KHR function in the rule while the test calls the core one, so both names must
// lead to the same count.
INSTANTIATE_TEST_SUITE_P(
    Calls, VulkanLayerCallFaultTest,
    ::testing::Values(CallFaultCase{"CreateDeviceNth",
                                    "fail=vkCreateDevice@2:VK_ERROR_INITIALIZATION_FAILED",
                                    Call::CreateDevice,
                                    {ok, VK_ERROR_INITIALIZATION_FAILED, ok}},
                      CallFaultCase{"CreateDeviceEveryNth",
                                    "fail=vkCreateDevice@every2:VK_ERROR_OUT_OF_HOST_MEMORY",
                                    Call::CreateDevice,
                                    {ok, noMemory, ok, noMemory}},
                      CallFaultCase{"SubmitNth",
                                    "fail=vkQueueSubmit@1:VK_ERROR_DEVICE_LOST",
                                    Call::QueueSubmit,
                                    {lost, ok}},
                      CallFaultCase{"SubmitFromNth",
                                    "fail=vkQueueSubmit@2+:VK_ERROR_OUT_OF_HOST_MEMORY",
                                    Call::QueueSubmit,
                                    {ok, noMemory, noMemory}},
                      CallFaultCase{"Submit2EveryNth",
                                    "fail=vkQueueSubmit2@every2:VK_ERROR_DEVICE_LOST",
                                    Call::QueueSubmit2,
                                    {ok, lost, ok, lost}},
                      CallFaultCase{"Submit2ByAlias",
                                    "fail=vkQueueSubmit2KHR@1:VK_ERROR_OUT_OF_DEVICE_MEMORY",
                                    Call::QueueSubmit2,
                                    {VK_ERROR_OUT_OF_DEVICE_MEMORY, ok}},
                      CallFaultCase{"FencesNth",
                                    "fail=vkWaitForFences@2:VK_TIMEOUT",
                                    Call::WaitForFences,
                                    {ok, timeout, ok}},
                      CallFaultCase{"FencesFromNth",
                                    "fail=vkWaitForFences@1+:VK_ERROR_DEVICE_LOST",
                                    Call::WaitForFences,
                                    {lost, lost}},
                      CallFaultCase{"SemaphoresEveryNth",
                                    "fail=vkWaitSemaphores@every2:VK_TIMEOUT",
                                    Call::WaitSemaphores,
                                    {ok, timeout, ok, timeout}},
                      CallFaultCase{"SemaphoresNth",
                                    "fail=vkWaitSemaphores@1:VK_ERROR_DEVICE_LOST",
                                    Call::WaitSemaphores,
                                    {lost, ok}},
                      CallFaultCase{"CounterValueByAlias",
                                    "fail=vkGetSemaphoreCounterValueKHR@2+:"
                                    "VK_ERROR_OUT_OF_HOST_MEMORY",
                                    Call::GetSemaphoreCounterValue,
                                    {ok, noMemory, noMemory}}),
    CaseName());

using VulkanLayerInjectionTest = VulkanLayerCallFaultTest;

TEST_F(VulkanLayerInjectionTest, AnInjectedErrorReplacesTheCall) {
    ASSERT_EQ(createInstance("fail=vkQueueSubmit@1:VK_ERROR_DEVICE_LOST"), VK_SUCCESS);
    prepareDevice();
    // prepareDevice made the fence signalled; left so, it would read as signalled whether or not
    // the submission ran.
    ASSERT_EQ(vkResetFences(device_, 1, &fence_), VK_SUCCESS);
    EXPECT_EQ(vkQueueSubmit(queueOf(device_), 0, nullptr, fence_), VK_ERROR_DEVICE_LOST);
    // A fence that is still unsignalled shows that the failed submission never reached the queue.
    // The second submission can therefore use the same fence without another reset.
    EXPECT_EQ(vkGetFenceStatus(device_, fence_), VK_NOT_READY);
    EXPECT_EQ(vkQueueSubmit(queueOf(device_), 0, nullptr, fence_), VK_SUCCESS);
    EXPECT_EQ(vkWaitForFences(device_, 1, &fence_, VK_TRUE, generousTimeoutNs), VK_SUCCESS);
}

TEST_F(VulkanLayerInjectionTest, AnInjectedStatusFollowsTheCall) {
    // VK_SUBOPTIMAL_KHR is a success code, so unlike an error it must not stop the submission: the
    // caller sees the status, and the fence still signals.
    ASSERT_EQ(createInstance("fail=vkQueueSubmit@1:VK_SUBOPTIMAL_KHR"), VK_SUCCESS);
    prepareDevice();
    ASSERT_EQ(vkResetFences(device_, 1, &fence_), VK_SUCCESS);
    EXPECT_EQ(vkQueueSubmit(queueOf(device_), 0, nullptr, fence_), VK_SUBOPTIMAL_KHR);
    EXPECT_EQ(vkWaitForFences(device_, 1, &fence_, VK_TRUE, generousTimeoutNs), VK_SUCCESS);
}

// A held submission runs once its hold has passed, with its own timeline
// signal, and the caller's chain is given back; the next one is not held.
TEST_F(VulkanLayerInjectionTest, AStalledSubmissionRunsOnceItsHoldHasPassed) {
    ASSERT_EQ(createInstance("stall=vkQueueSubmit@1:300"), VK_SUCCESS);
    prepareDevice();
    const uint64_t signalled = 1;
    auto values = vkStructure<VkTimelineSemaphoreSubmitInfo>(
        VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO);
    values.signalSemaphoreValueCount = 1;
    values.pSignalSemaphoreValues = &signalled;
    auto batch = vkStructure<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    batch.pNext = &values;
    batch.signalSemaphoreCount = 1;
    batch.pSignalSemaphores = &timeline_;
    // The clock is read before the submission, so the whole hold lies inside the measured span.
    const auto submitted = std::chrono::steady_clock::now();
    ASSERT_EQ(vkQueueSubmit(queueOf(device_), 1, &batch, VK_NULL_HANDLE), VK_SUCCESS);
    // The layer may need its own chain for a held batch, but the caller's structures must look as
    // they did before the call.
    EXPECT_EQ(batch.pNext, &values);
    EXPECT_EQ(values.pNext, nullptr);
    auto wait = vkStructure<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
    wait.semaphoreCount = 1;
    wait.pSemaphores = &timeline_;
    wait.pValues = &signalled;
    // The counter can reach 1 only through the held batch, so the end of this wait marks when the
    // batch ran. The 300 in the rule is in milliseconds, as the next check shows.
    EXPECT_EQ(vkWaitSemaphores(device_, &wait, generousTimeoutNs), VK_SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - submitted, std::chrono::milliseconds(300));
    ASSERT_EQ(vkResetFences(device_, 1, &fence_), VK_SUCCESS);
    EXPECT_EQ(vkQueueSubmit(queueOf(device_), 0, nullptr, fence_), VK_SUCCESS);
    EXPECT_EQ(vkWaitForFences(device_, 1, &fence_, VK_TRUE, generousTimeoutNs), VK_SUCCESS);
}

} // namespace
} // namespace TeskVulkanLayer
