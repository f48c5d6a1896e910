#include "ui/UiRegistry.h"

#include <utility>

namespace Vorel {

UiRegistry::~UiRegistry() {
    clearState();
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
