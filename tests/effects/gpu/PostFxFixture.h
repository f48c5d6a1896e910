#pragma once

#include "FrameFixture.h"

#include "effects/VulkanPostFxBackend.h"

#include <string>
#include <vector>

namespace TeskTest {

// A pass of the test shaders: "/fx/<frag>" after the covering triangle.
Vorel::PostFxPass effectPass(const std::string& id, const std::string& frag, int uiMode = 1);

// A renderer with post-processing, its passes read from the compiled test
// shaders ("/fx/invert.frag.spv", "/fx/slot0.frag.spv", and "/fx/bad.spv",
// which is no program).
class PostFxFixture : public FrameFixture {
protected:
    void bringUpWith(int samples, const std::string& faults = {});
    Vorel::VulkanPostFxBackend& backend();
    // Whether each pass record has a pipeline.
    std::vector<bool> readiness();
    void renderOk();
};

} // namespace TeskTest
