/*
 * Tests the printable names of renderer result kinds and stages, and what an empty result means.
 * Names come back as C strings, hence the comparison by text and not by pointer.
 */
#include "renderer/RendererResult.h"

#include <gtest/gtest.h>

#include <string>

namespace Vorel {
namespace {

TEST(RendererResultTest, NamesEveryKindAndStageAndUnknownOutside) {
    EXPECT_STREQ(renderer_result_kind_name(RendererResultKind::RetryableFailure),
                 "retryable failure");
    EXPECT_STREQ(renderer_result_kind_name(RendererResultKind::FatalFailure), "fatal failure");
    EXPECT_STREQ(renderer_stage_name(RendererStage::Presentation), "presentation");
    EXPECT_STREQ(renderer_stage_name(RendererStage::Shutdown), "shutdown");
    // Casts make values outside the enumerations, above and below; the lookup must answer these
    // without reading past its names.
    EXPECT_STREQ(renderer_result_kind_name(static_cast<RendererResultKind>(4)), "unknown");
    EXPECT_STREQ(renderer_result_kind_name(static_cast<RendererResultKind>(-1)), "unknown");
    EXPECT_STREQ(renderer_stage_name(static_cast<RendererStage>(10)), "unknown");
    EXPECT_STREQ(renderer_stage_name(static_cast<RendererStage>(-1)), "unknown");
}

TEST(RendererResultTest, ValueInitialisedIsSuccessAtDevice) {
    // The empty braces matter: without them, members that lack initialisers of their own would be
    // indeterminate.
    const RendererResult result{};
    EXPECT_STREQ(renderer_result_kind_name(result.kind), "success");
    EXPECT_STREQ(renderer_stage_name(result.stage), "device");
    EXPECT_EQ(result.result, VK_SUCCESS);
    EXPECT_TRUE(result.message.empty());
}

} // namespace
} // namespace Vorel
