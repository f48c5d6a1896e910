#include "ui/UiRegistry.h"

#include <utility>

namespace Vorel {

UiRegistry::~UiRegistry() {
    clearState();
}

void UiRegistry::stampTime(UserInterface& ui) const {
    if (clock) {
        ui.time = clock();
    }
}

std::shared_ptr<UserInterface> UiRegistry::get(uint32_t windowId) const {
    const auto found = windows.find(windowId);
    if (found == windows.end()) {
        return nullptr;
    }
    stampTime(*found->second);
    return found->second;
}

std::shared_ptr<UserInterface> UiRegistry::ensure(uint32_t windowId, int32_t width, int32_t height) {
    const Point size(static_cast<float>(width), static_cast<float>(height));
    if (auto ui = get(windowId)) {
        if (width > 0 && height > 0) {
            ui->setOutputSize(size);
        }
        return ui;
    }
    auto ui = std::make_shared<UserInterface>(size);
    stampTime(*ui);
    ui->setUiScaling(designSize, scaleMode);
    windows[windowId] = ui;
    return ui;
}

// The map is emptied before any cancellation runs, so that input handlers
// called by a cancellation see the registry already cleared.
void UiRegistry::clearState() {
    const auto removed = std::exchange(windows, {});
    for (const auto& [id, ui] : removed) {
        ui->cancelInput("registry-cleared", -1, nullptr);
    }
}

} // namespace Vorel
