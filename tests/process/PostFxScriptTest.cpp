// Post-processing set by a script through "Tesk/Compositor", in the
// executable on the test compositor: the window shows what its passes make
// of it, and a pass whose shader is missing or not SPIR-V is reported on
// standard error and left out.
#include "CompositorScriptRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string postFxScript = R"(
import * as log from 'Vorel/Log';
import * as C from 'Tesk/Compositor';
const pass = (id, frag) => ({id, vert: '/rom/fullscreen.vert.spv', frag: '/rom/' + frag});
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'background'});
  await C.setPostFx(id, {enabled: true, passes: [
    pass('invert', 'invert.frag.spv'), pass('missing', 'missing.frag.spv'),
    pass('bad', 'bad.frag.spv')]});
  await C.setClearColour(id, 0, 0, 1, 1);
  log.info('ready');
}
)";

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(PostFxScriptTest, TheWindowShowsItsPassesAndOnesThatCannotBeBuiltAreReported) {
    const std::string shaders = TESK_TEST_EFFECT_SHADER_DIR;
    CompositorScriptRun run(
        postFxScript, {}, {}, {}, {},
        {{"fullscreen.vert.spv", AssetDirectory::fileText(shaders + "/fullscreen.vert.spv")},
         {"invert.frag.spv", AssetDirectory::fileText(shaders + "/invert.frag.spv")},
         {"bad.frag.spv", "not a shader"}});
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    // The blue clear colour, inverted.
    EXPECT_TRUE(run.waitForPixel(10, 360, 0xffff00));
    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    // Once per build of the passes; a swapchain rebuild (the window's first
    // configure) builds them again.
    const std::size_t missing =
        countOf(outcome.errors,
                "[postfx] Cannot load frag shader: /rom/missing.frag.spv for pass missing\n");
    EXPECT_GE(missing, 1u) << outcome.errors;
    EXPECT_EQ(countOf(outcome.errors, "[postfx] Failed to create shader modules for pass bad\n"),
              missing)
        << outcome.errors;
    EXPECT_EQ(countOf(outcome.errors, "[postfx]"), 2 * missing) << outcome.errors;
}

} // namespace
