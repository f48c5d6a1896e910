#pragma once

#include <cstdint>

namespace Vorel {
struct InputSample;
struct UiRegistry;
} // namespace Vorel

namespace Tesk {

// Carries one window's pointer, touch and wheel samples to the gesture
// recogniser of the window's UI. Input never makes a UI: samples for a
// window without one are dropped.
class WindowInputRoute {
public:
    // With `requireRecord`, samples are also dropped while the services'
    // compositor has no record of the window.
    WindowInputRoute(uint32_t windowId, Vorel::UiRegistry* registry, bool requireRecord)
        : windowId(windowId)
        , registry(registry)
        , requireRecord(requireRecord) {}

    void operator()(const Vorel::InputSample& sample) const;

private:
    uint32_t windowId;
    Vorel::UiRegistry* registry;
    bool requireRecord;
};

} // namespace Tesk
