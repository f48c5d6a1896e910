#include "app/TeskGlobal.h"
#include "native/UiFrame.h"
#include "native/tesk_ui.h"
#include "ui/UiRegistry.h"

using namespace Vorel;

int tesk_ui_create_element(uint32_t window, uint32_t* outId) {
    if (!outId) {
        return 0;
    }
    return UiFrame::onUi(__func__, window, 0, [&](UserInterface& ui) {
        *outId = static_cast<uint32_t>(ui.createElement());
        return 1;
    });
}

int tesk_ui_set_element_id(uint32_t window, int32_t element, const char* name) {
    if (!name) {
        return 0;
    }
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement&) {
        ui.assignName(element, name);
        return 1;
    });
}

int32_t tesk_ui_get_element_by_id(uint32_t window, const char* name) {
    if (!name) {
        return -1;
    }
    return UiFrame::onUi(__func__, window, 0, [&](UserInterface& ui) { return ui.findByName(name); });
}

int tesk_ui_attach_root(uint32_t window, int32_t element) {
    return UiFrame::onUi(__func__, window, 0, [&](UserInterface& ui) { return ui.attach(element); });
}

int tesk_ui_attach(uint32_t window, int32_t parent, int32_t child) {
    return UiFrame::onElement(__func__, window, parent, 0, [&](UserInterface& ui, UiElement&) {
        return ui.findElement(child) && ui.attach(parent, static_cast<uint64_t>(child)) ? 1 : 0;
    });
}

// The child's input ends whether or not it is the parent's child, and the
// parent's children are re-sorted either way. Ids below 1 name no element
// (to the input they mean every element, or the window), so they cancel nothing.
int tesk_ui_detach(uint32_t window, int32_t parent, int32_t child) {
    return UiFrame::onElement(__func__, window, parent, 0, [&](UserInterface& ui, UiElement&) {
        int detached = 0;
        if (child > 0) {
            ui.cancelInput("owner-detached", child, nullptr);
            detached = ui.detach(parent, static_cast<uint64_t>(child));
        }
        if (UiElement* current = ui.findElement(parent)) {
            ui.resortChildren(parent);
            ui.markLayoutDirty(*current);
        }
        return detached;
    });
}

// Ids below 1 name no element and would cancel every element's input.
int tesk_ui_destroy_element(uint32_t window, int32_t element) {
    return UiFrame::onUi(__func__, window, 0, [&](UserInterface& ui) {
        if (element > 0) {
            ui.destroyElement(element);
        }
        return 1;
    });
}

// Never makes a UI, so it reads the registry itself rather than through the
// provider's lookups.
bool tesk_ui_element_exists(uint32_t window, int32_t element) {
    return UiFrame::onOwnerThread(__func__, false, [&](const UiCall&) {
        const UiRegistry* registry = TeskGlobal::services().uiRegistry;
        const auto ui = registry ? registry->get(window) : nullptr;
        return ui && ui->findElement(element);
    });
}
