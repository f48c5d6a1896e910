#pragma once

// "Tesk/Compositor" imported as the global C in a runtime whose engine
// lives on the test thread. Its compositor has no display: records without
// renderer or client stand for windows once the compositor is installed as
// the process's service.

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "modules/compositor/CompositorModule.h"
#include "scripting/ScriptModuleFixture.h"
#include "tests/compositor/support/WindowRecord.h"
#include "ui/UiRegistry.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace TeskTest {

class CompositorScriptFixture : public Vorel::Testing::ScriptModuleFixture {
protected:
    CompositorScriptFixture() { registerModule(); }
    // The callback tables name this fixture's runtime: no later test may reach it.
    ~CompositorScriptFixture() override { tesk_set_compositor_callbacks(nullptr); }

    // As the bootstrap does at start-up and after every restart; the event
    // module's exports become the global Event.
    void registerModule() {
        runtime.eventsModule();
        Module::Compositor(runtime, compositor, registry);
        importAs("Tesk/Compositor", "C");
        importAs("Vorel/Event", "Event");
        runtime.processPendingJobsOnly();
    }

    // The events queued for the script thread, delivered.
    void deliverEvents() { runtime.processScriptThreadTasks(0); }

    void installCompositor() {
        services.emplace(TeskGlobal::Services{&assets, nullptr, nullptr, &compositor, &registry});
    }

    Vorel::Window& addWindow(uint32_t id, int32_t width = 1280, int32_t height = 40) {
        return TeskTest::addWindowRecord(compositor, id, width, height);
    }

    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
    std::optional<TeskGlobal::ScopedServices> services;
};

} // namespace TeskTest
