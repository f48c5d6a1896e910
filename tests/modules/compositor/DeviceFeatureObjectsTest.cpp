/*
 * Builds one Vulkan device candidate with a few telling values, turns its features and limits into
 * script objects and inspects them from script. The fixture's constructor does all the conversion,
 * so both tests start with the globals features and limits in place and only evaluate expressions
 * on them. Key counts and the names at chosen positions pin the shape of the objects, while the
 * values set in the constructor pin how each kind of member is converted.
 */
#include "modules/compositor/DeviceFeatureObjects.h"

#include "renderer/VulkanDeviceCandidate.h"
#include "scripting/ScriptModuleFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DeviceFeatureObjectsTest : public Vorel::Testing::ScriptModuleFixture {
protected:
    DeviceFeatureObjectsTest() {
        candidate.features.geometryShader = VK_TRUE;
        // Neither VK_TRUE nor VK_FALSE: the first test expects false for it, so a value that is
        // merely non-zero does not count as a feature being on.
        candidate.features.tessellationShader = 2;
        candidate.vulkan12Features.subgroupBroadcastDynamicId = VK_TRUE;
        candidate.presentWaitFeatures.presentWait = VK_TRUE;
        VkPhysicalDeviceLimits& limits = candidate.properties.limits;
        // One above the int32 maximum, so a signed conversion would show -2147483648 instead of
        // the expected 2147483648.
        limits.maxImageDimension1D = 0x80000000u;
        limits.minTexelOffset = -8;
        limits.framebufferColorSampleCounts = 15;
        limits.lineWidthGranularity = 0.1f;
        limits.nonCoherentAtomSize = 64;
        limits.maxComputeWorkGroupCount[2] = 65535;
        limits.pointSizeRange[1] = 64.5f;
        limits.standardSampleLocations = VK_TRUE;
        runtime.context().global().setProperty("features",
                                               Module::featuresToJs(context(), candidate));
        runtime.context().global().setProperty(
            "limits", Module::limitsToJs(context(), candidate.properties.limits));
    }

    Vorel::VulkanDeviceCandidate candidate;
};

TEST_F(DeviceFeatureObjectsTest, FeaturesAreEveryMemberAsABoolean) {
    EXPECT_EQ(eval("Object.entries(features).map(([name, group]) => "
                   "name + ':' + Object.keys(group).length).join()"),
              "core:55,vulkan11:12,vulkan12:47,vulkan13:15,presentation:2");
    // Index 54 is the last of the 55 core keys and 14 the last of the 15 vulkan13 keys, so both
    // ends of these groups are fixed.
    EXPECT_EQ(eval("[Object.keys(features.core)[0], Object.keys(features.core)[54], "
                   "Object.keys(features.vulkan11)[0], Object.keys(features.vulkan13)[14]].join()"),
              "robustBufferAccess,inheritedQueries,storageBuffer16BitAccess,maintenance4");
    EXPECT_EQ(
        eval("[features.core.geometryShader, features.core.tessellationShader, "
             "features.core.robustBufferAccess, features.vulkan12.subgroupBroadcastDynamicId, "
             "features.presentation.presentId, features.presentation.presentWait].join()"),
        "true,false,false,true,false,true");
}

TEST_F(DeviceFeatureObjectsTest, LimitsComeInFourRunsOfTheirKinds) {
    EXPECT_EQ(eval("Object.keys(limits).length"), "106");
    // The filter keeps an entry where the kind differs from the one before, then counts that kind
    // over the whole list. A kind split into two runs would therefore appear twice. The four
    // counts add up to the 106 keys: 88 + 9 + 6 + 3.
    EXPECT_EQ(eval("const kinds = Object.values(limits).map((v) => Array.isArray(v) ? 'array' : "
                   "typeof v); kinds.filter((k, i) => k !== kinds[i - 1])"
                   ".map((k) => k + '*' + kinds.filter((x) => x === k).length).join()"),
              "number*88,bigint*9,array*6,boolean*3");
    // The bigint is compared with 64n because join() would print it just like a number. 0.1f has
    // no exact binary form, so widened to a double it reads 0.10000000149011612.
    EXPECT_EQ(eval("[limits.maxImageDimension1D, limits.minTexelOffset, "
                   "limits.framebufferColorSampleCounts, limits.lineWidthGranularity, "
                   "limits.nonCoherentAtomSize === 64n, limits.maxComputeWorkGroupCount.length, "
                   "limits.maxComputeWorkGroupCount[2], limits.pointSizeRange.join(':'), "
                   "limits.standardSampleLocations, limits.strictLines].join()"),
              "2147483648,-8,15,0.10000000149011612,true,3,65535,0:64.5,true,false");
    // Keys 87 and 88 lie on the border between the numbers and the bigints.
    EXPECT_EQ(eval("[Object.keys(limits)[0], Object.keys(limits)[87], Object.keys(limits)[88], "
                   "Object.keys(limits)[105]].join()"),
              "maxImageDimension1D,lineWidthGranularity,bufferImageGranularity,"
              "standardSampleLocations");
}

} // namespace
