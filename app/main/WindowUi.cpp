/*
 * Holds its own reference to the UI while cancelling its input, then erases by id, so nothing
 * relies on the iterator after the cancel.
 */
#include "app/main/WindowUi.h"

#include "ui/UiRegistry.h"

#include <memory>

namespace Tesk {

void forgetWindowUi(Vorel::UiRegistry& registry, uint32_t windowId) {
    const auto found = registry.windows.find(windowId);
    if (found == registry.windows.end()) {
        return;
    }
    const std::shared_ptr<Vorel::UserInterface> ui = found->second;
    ui->input.cancel(*ui, "window-closed", -1, nullptr);
    registry.windows.erase(windowId);
}

} // namespace Tesk
