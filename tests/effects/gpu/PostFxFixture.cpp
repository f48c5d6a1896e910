/*
 * Brings up a renderer whose post-processing passes read compiled test shaders from an in-memory
 * store. The shader files are loaded into the store first, the store is attached once the window
 * has created the renderer, and initialize comes last. The remaining helpers look at the backend
 * or render a frame and fail the test when that goes wrong.
 */
#include "PostFxFixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TeskTest {
namespace {

std::vector<std::uint8_t> shaderFile(const std::string& name) {
    std::ifstream file(std::string(TESK_TEST_EFFECT_SHADER_DIR) + "/" + name, std::ios::binary);
    // A missing shader file stops the test here by name, rather than later as a pass that fails to
    // build.
    if (!file)
        throw std::runtime_error("effect shader not built: " + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

Vorel::PostFxPass effectPass(const std::string& id, const std::string& frag, int uiMode) {
    Vorel::PostFxPass pass;
    pass.id = id;
    pass.vert = "/fx/fullscreen.vert.spv";
    pass.frag = "/fx/" + frag;
    pass.uiMode = uiMode;
    return pass;
}

void PostFxFixture::bringUpWith(int samples, const std::string& faults) {
    for (const char* name : {"fullscreen.vert.spv", "invert.frag.spv", "slot0.frag.spv"})
        store_.files[std::string("/fx/") + name] = shaderFile(name);
    // Whole words and a magic word, but no program.
    store_.files["/fx/bad.spv"] = {0x03, 0x02, 0x23, 0x07, 0, 0, 0, 0};
    openWindow(faults);
    renderer_->assets = &store_.assets;
    ASSERT_TRUE(initialize(samples).ok());
}

Vorel::VulkanPostFxBackend& PostFxFixture::backend() {
    // The reference cast throws if another kind of backend is installed.
    return dynamic_cast<Vorel::VulkanPostFxBackend&>(*renderer_->post_fx_backend);
}

std::vector<bool> PostFxFixture::readiness() {
    std::vector<bool> ready;
    for (const auto& pass : backend().passGpu())
        ready.push_back(pass.ready());
    return ready;
}

void PostFxFixture::renderOk() {
    const auto result = renderFrame();
    ASSERT_TRUE(result.ok()) << result.message;
}

} // namespace TeskTest
