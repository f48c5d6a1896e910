/*
 * Measures what a frame of boxes and text costs the processor with a given number of
 * post-processing passes. The constructor builds the window, models, texts and a command buffer,
 * then presents one frame so that first-time work stays out of the figures. run() first presents
 * frames and splits their CPU time between the calling thread and the rest of the process, then
 * times recordings alone. Both parts queue the same draws through queueFrame() before their clocks
 * start.
 */
#include "bench/effects/BoxFrameBench.h"

#include "bench/effects/EffectsBenchFigures.h"
#include "renderer/Font.h"
#include "renderer/VkStructure.h"
#include "scene/RendererDrawTarget.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"

#include <stdexcept>
#include <string>

namespace EffectsBench {

namespace {

constexpr int boxCount = 200;
constexpr const char* fontName = "DejaVu Sans";

// `count` inverting passes, every other one after the UI.
Vorel::PostFxConfig invertChain(int count) {
    // With no passes the config is disabled as well as empty.
    Vorel::PostFxConfig config{count > 0, {}};
    for (int i = 0; i < count; ++i) {
        Vorel::PostFxPass pass;
        pass.id = "invert" + std::to_string(i);
        pass.vert = "/fx/fullscreen.vert.spv";
        pass.frag = "/fx/invert.frag.spv";
        pass.uiMode = i % 2;
        config.passes.push_back(pass);
    }
    return config;
}

// Boxes of 40 x 20 pixels in rows over the window.
std::vector<std::shared_ptr<vkr::Model>> boxes() {
    std::vector<std::shared_ptr<vkr::Model>> made;
    for (int i = 0; i < boxCount; ++i) {
        // 40 boxes make a row and 200 make five: box 57 is in column 17 of row 1, at 816, 40. The
        // last row ends at y = 180, above both texts.
        const float x0 = static_cast<float>(i % 40) * 48.0f;
        const float y0 = static_cast<float>(i / 40) * 40.0f;
        const float x1 = x0 + 40.0f;
        const float y1 = y0 + 20.0f;
        auto model = std::make_shared<vkr::Model>();
        model->vertices = {{x0, y0, 0, 1, 0.5f, 0, 1, 0, 0},
                           {x1, y0, 0, 1, 0.5f, 0, 1, 1, 0},
                           {x1, y1, 0, 1, 0.5f, 0, 1, 1, 1},
                           {x0, y1, 0, 1, 0.5f, 0, 1, 0, 1}};
        // Two triangles that share the diagonal from the first corner to the third.
        model->indices = {0, 1, 2, 0, 2, 3};
        made.push_back(std::move(model));
    }
    return made;
}

// A few wrapped lines, as a panel of a desktop surface shows them.
std::unique_ptr<Vorel::Text> paragraph(Vorel::VulkanRenderer& renderer, float top) {
    auto text = std::make_unique<Vorel::Text>(
        "Post-processing runs over every pixel of the window, whatever the scene holds: "
        "boxes, text, images. This paragraph wraps over several lines of glyphs.",
        renderer.ensure_font(fontName), 28);
    text->setLayoutMode(Vorel::Text::LayoutMode::WordWrap);
    text->setLayoutBounds(AABB(Point(20, top), Point(1200, top + 200)));
    text->setFillColor(glm::vec4(1.0f));
    return text;
}

} // namespace

BoxFrameBench::BoxFrameBench(TeskTest::MemoryAssets& store, int passes)
    : passes_(passes)
    , window_(store, invertChain(passes))
    , boxes_(boxes()) {
    Vorel::VulkanRenderer& renderer = window_.renderer();
    // Checked before the paragraphs are made, since both take their font from the same call.
    if (!renderer.ensure_font(fontName))
        throw std::runtime_error(std::string("no font ").append(fontName));
    sceneText_ = paragraph(renderer, 300.0f);
    uiText_ = paragraph(renderer, 600.0f);
    const VkDevice device = renderer.window_backend->device;
    auto poolInfo =
        Vorel::vkStructure<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Lets the one command buffer be recorded again for each measurement without resetting the
    // whole pool.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = renderer.window_backend->queueFamilyIndex;
    if (vkCreateCommandPool(device, &poolInfo, nullptr, &pool_) != VK_SUCCESS)
        throw std::runtime_error("no command pool");
    auto allocation = Vorel::vkStructure<VkCommandBufferAllocateInfo>(
        VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    allocation.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocation.commandBufferCount = 1;
    allocation.commandPool = pool_;
    if (vkAllocateCommandBuffers(device, &allocation, &commandBuffer_) != VK_SUCCESS)
        throw std::runtime_error("no command buffer");
    // The glyphs' first upload is no part of a steady frame.
    queueFrame();
    // One draw per box and one per text, 202 in all. A text that queued nothing would make the
    // figures look cheaper than the frame they stand for.
    if (renderer.draw_queue.draws().size() != boxes_.size() + 2)
        throw std::runtime_error("the texts queued no draw");
    window_.present();
}

BoxFrameBench::~BoxFrameBench() {
    Vorel::VulkanRenderer& renderer = window_.renderer();
    // The GPU may still be using the last frame. The wait comes before the members go, as the
    // models and texts are destroyed right after this body, ahead of the window.
    renderer.frame_backend->wait(renderer.window_backend->device,
                                 renderer.frame_backend->lastSubmittedSerial, waitNs);
    vkDestroyCommandPool(renderer.window_backend->device, pool_, nullptr);
}

// Queues the first half of the boxes and the scene text, marks the boundary, then queues the other
// half and the UI text. Whatever is drawn before the mark counts as scene, so the order of the
// calls decides which passes touch it.
void BoxFrameBench::queueFrame() {
    Vorel::VulkanRenderer& renderer = window_.renderer();
    Vorel::DrawPass pass = renderer.begin_draw_pass();
    Vorel::RendererDrawTarget target(pass);
    const glm::mat4 screen = renderer.getLogicalToNDCTransform();
    const auto drawBoxes = [&](std::size_t from, std::size_t to, Vorel::Text& text) {
        for (std::size_t i = from; i < to; ++i)
            pass.draw(screen, boxes_[i], {});
        text.prepare();
        text.render(target, glm::mat4(1.0f));
    };
    drawBoxes(0, boxes_.size() / 2, *sceneText_);
    renderer.mark_post_fx_ui_boundary();
    drawBoxes(boxes_.size() / 2, boxes_.size(), *uiText_);
}

double BoxFrameBench::recordingCpuMs() {
    Vorel::VulkanRenderer& renderer = window_.renderer();
    queueFrame();
    // Resources are made ready before the clock starts, so that the figure holds only the
    // recording.
    renderer.post_fx_backend->prepareResources(renderer, renderer.uses_scaled_render_target());
    Vorel::RecordedMeshUploads uploads;
    const double start = threadCpuMs();
    const bool recorded = renderer.record_command_buffer(commandBuffer_, 0, uploads);
    const double spent = threadCpuMs() - start;
    if (!recorded)
        throw std::runtime_error("recording failed");
    return spent;
}

// Needs at least one frame, as median() reads an element of each list.
BoxFrameRun BoxFrameBench::run(int frames) {
    Vorel::VulkanRenderer& renderer = window_.renderer();
    Vorel::VulkanFrameBackend& slots = *renderer.frame_backend;
    std::vector<double> cpu;
    std::vector<double> executed;
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    for (int frame = 0; frame < frames; ++frame) {
        queueFrame();
        const double processStart = processCpuMs();
        const double cpuStart = threadCpuMs();
        window_.present();
        // Taken before the wait, so that waiting for the frame adds nothing to the thread's own
        // figure.
        const double ownCpu = threadCpuMs() - cpuStart;
        // The frame done: what else the process spent is lavapipe's execution.
        if (slots.wait(renderer.window_backend->device, slots.lastSubmittedSerial, waitNs) !=
            VK_SUCCESS)
            throw std::runtime_error("frame not finished");
        // The calling thread's share, the wait included, is taken off the process's: 12 ms for the
        // process and 3 ms for this thread leave 9 ms of execution. Waiting in every round keeps
        // one frame's execution out of the next one's figure.
        executed.push_back(processCpuMs() - processStart - (threadCpuMs() - cpuStart));
        cpu.push_back(ownCpu);
    }
    BoxFrameRun figures;
    // Read before the recordings below, so that objects they create are not counted.
    figures.created = TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore;
    figures.frameMs = median(cpu);
    figures.executedMs = median(executed);
    std::vector<double> recording;
    for (int frame = 0; frame < frames; ++frame)
        recording.push_back(recordingCpuMs());
    figures.recordingMs = median(recording);
    return figures;
}

} // namespace EffectsBench
