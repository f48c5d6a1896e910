/*
 * Times single calls of the tesk_ui C functions against a minimal host, then a whole build and
 * layout, and finally the delivery of an input event to a C callback. The benchmarks that need a
 * UI create a OneWindow first, which installs itself as the global provider and removes itself at
 * the end of the benchmark. Elements and their content are prepared before the loop, so that only
 * the call in question is timed. The C functions reach the window and registry through that global
 * provider, so just one OneWindow may exist at a time.
 */
#include "compositor/Window.h"
#include "compositor/WindowProvider.h"
#include "native/NativeInputHandler.h"
#include "native/UiProviderRegistry.h"
#include "native/tesk_ui.h"
#include "ui/UiRegistry.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

// The UI C functions on the process thread, as a native module calls them:
// each call resolves the provider, checks the thread, finds the window's UI
// and the element. BM_ResolveProvider measures the resolution alone, to give
// its share of each call.
namespace {

constexpr uint32_t windowId = 1;

class OneWindow : public Vorel::WindowProvider {
public:
    // The provider keeps pointers to this object and its registry, plus the id of the constructing
    // thread. Build it on the thread that makes the calls, and do not copy or move it.
    OneWindow() {
        window.id = windowId;
        window.width = 1920;
        window.height = 1080;
        Vorel::setGlobalUiProvider(Vorel::UiProvider{this, &registry, std::this_thread::get_id(), {}});
    }
    // Runs before the members are destroyed, so the global provider does not outlive the registry
    // it points to.
    ~OneWindow() override { Vorel::clearGlobalUiProvider(); }
    Vorel::Window* getWindow(uint32_t id) override { return id == windowId ? &window : nullptr; }

    int32_t create() {
        uint32_t id = 0;
        tesk_ui_create_element(windowId, &id);
        return static_cast<int32_t>(id);
    }

    Vorel::Window window;
    Vorel::UiRegistry registry;
};

void BM_ResolveProvider(benchmark::State& state) {
    OneWindow windows;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vorel::resolveUiProvider());
    }
}
BENCHMARK(BM_ResolveProvider);

void BM_SetPosition(benchmark::State& state) {
    OneWindow windows;
    const int32_t element = windows.create();
    // The position changes from call to call, {0, 2}, {1, 2}, {2, 2}, instead of repeating one
    // value.
    float x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tesk_ui_set_position(windowId, element, {x, 2}));
        x += 1;
    }
}
BENCHMARK(BM_SetPosition);

void BM_SetBoxColour(benchmark::State& state) {
    OneWindow windows;
    const int32_t element = windows.create();
    const float radii[4] = {4, 4, 4, 4};
    const int32_t resolutions[4] = {4, 4, 4, 4};
    tesk_ui_set_renderable_box(windowId, element, {{0, 0}, {100, 40}, {}, {}}, radii, resolutions, {1, 0, 0, 1}, 0, 0);
    float red = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tesk_ui_set_box_colour(windowId, element, {red, 0, 0, 1}));
        // Alternates 0, 1, 0, 1. The box starts with red at 1 and the first timed call sets 0, so
        // each call changes the colour.
        red = red > 0.5f ? 0.0f : 1.0f;
    }
}
BENCHMARK(BM_SetBoxColour);

void BM_SetUnchangedTextString(benchmark::State& state) {
    OneWindow windows;
    const int32_t element = windows.create();
    tesk_ui_set_renderable_text(windowId, element);
    // Set once before the loop, so even the first timed call passes the text already there.
    tesk_ui_set_text_string(windowId, element, "Score: 1200");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tesk_ui_set_text_string(windowId, element, "Score: 1200"));
    }
}
BENCHMARK(BM_SetUnchangedTextString);

// 1,000 elements created, named and attached under a wrapping row, then laid out.
void BM_BuildAndLayOutThousandElements(benchmark::State& state) {
    OneWindow windows;
    std::vector<std::string> names;
    // Names are formatted ahead of time to keep string building out of the measurement.
    for (int i = 0; i < 1000; ++i) {
        names.push_back("item" + std::to_string(i));
    }
    for (auto _ : state) {
        const int32_t root = windows.create();
        tesk_ui_attach_root(windowId, root);
        tesk_ui_set_layout_type(windowId, root, 1);
        tesk_ui_set_layout_wrap(windowId, root, 1);
        // Starts at 1 because the root is the first of the thousand; 999 children follow.
        for (int i = 1; i < 1000; ++i) {
            const int32_t element = windows.create();
            tesk_ui_set_element_id(windowId, element, names[static_cast<size_t>(i)].c_str());
            tesk_ui_attach(windowId, root, element);
            tesk_ui_set_layout_size(windowId, element, 16, 16);
        }
        windows.registry.get(windowId)->performLayout();
        // Clearing is off the clock and lets each iteration start afresh instead of adding to the
        // elements of the last one.
        state.PauseTiming();
        windows.registry.clearState();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildAndLayOutThousandElements)->Unit(benchmark::kMicrosecond);

// The user pointer must be the address of an int64_t. With kind 3 each delivery adds 3, so the
// total depends on every call.
void countEvent(const VorelInputEvent* event, void* user) {
    *static_cast<int64_t*>(user) += event->kind;
}

// One gesture event converted to the C record and delivered to a C callback.
void BM_DeliverInputEvent(benchmark::State& state) {
    int64_t seen = 0;
    // The handler is given the address of seen, which therefore has to outlive it. Handler and
    // event are made once, outside the timed loop.
    const Vorel::InputHandler handler =
        Vorel::nativeInputHandler(countEvent, &seen, nullptr, Vorel::HandlerTarget::Element);
    Vorel::InputEvent event;
    event.kind = 3;
    event.phase = "move";
    event.interactionId = "mouse:1";
    event.source = "mouse";
    event.button = "primary";
    event.pointerIds = {"mouse"};
    event.position = Point(10, 20);
    for (auto _ : state) {
        handler(event);
    }
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_DeliverInputEvent);

} // namespace
