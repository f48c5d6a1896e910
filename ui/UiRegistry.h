#pragma once

#include "app/Point.h"
#include "ui/UserInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace Vorel {

// The UI of every window, by window id. Built as an aggregate by its owner.
struct UiRegistry {
    std::unordered_map<uint32_t, std::shared_ptr<UserInterface>> windows;
    // Given to every new UI.
    Point designSize{1920.0f, 1080.0f};
    UserInterface::UiScaleMode scaleMode = UserInterface::UiScaleMode::Fixed;
    // Current UI time in seconds; empty when there is none.
    std::function<double()> clock;

    ~UiRegistry();

    // The window's UI with its time stamped from the clock, or null.
    std::shared_ptr<UserInterface> get(uint32_t windowId) const;
    // The window's UI, made when missing; a positive size (pixels) becomes
    // its output size. Never null.
    std::shared_ptr<UserInterface> ensure(uint32_t windowId, int32_t width, int32_t height);
    // Removes every UI, cancelling its input with "registry-cleared" first.
    void clearState();

private:
    void stampTime(UserInterface& ui) const;
};

} // namespace Vorel
