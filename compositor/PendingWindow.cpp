/*
 * Keeps a window request usable after the caller's strings are gone. copyOptions() takes the plain
 * fields and owns the texts as strings, then refreshPointers() aims the copied options at those
 * strings. Whoever changes one of the strings later must call refreshPointers() again, since
 * c_str() pointers do not survive that.
 */
#include "compositor/PendingWindow.h"

#include "platform/wayland/WaylandClient.h"

namespace TeskInternal {

namespace {

std::string textOf(const char* text) {
    return text ? std::string(text) : std::string();
}

const char* pointerTo(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

PendingWindow::PendingWindow() = default;
PendingWindow::~PendingWindow() = default;

void PendingWindow::copyOptions(const TeskWindowCreateOptions& source) {
    // Until refreshPointers() runs, the text pointers in this copy still lead to the caller's
    // memory.
    options = source;
    title = textOf(source.title);
    key = textOf(source.key);
    display = textOf(source.display);
    layerNamespace = textOf(source.layerNamespace);
    // Role options are read only for the matching role; for other roles the owned text is empty.
    anchor = source.role == TESK_WINDOW_ROLE_OVERLAY ? textOf(source.roleOptions.overlay.anchor)
                                                     : std::string();
    appId = source.role == TESK_WINDOW_ROLE_WINDOW ? textOf(source.roleOptions.window.appId)
                                                   : std::string();
    refreshPointers();
}

void PendingWindow::refreshPointers() {
    options.title = pointerTo(title);
    options.key = pointerTo(key);
    options.display = pointerTo(display);
    options.layerNamespace = pointerTo(layerNamespace);
    if (options.role == TESK_WINDOW_ROLE_OVERLAY) {
        options.roleOptions.overlay.anchor = pointerTo(anchor);
    } else if (options.role == TESK_WINDOW_ROLE_WINDOW) {
        options.roleOptions.window.appId = pointerTo(appId);
    }
}

} // namespace TeskInternal
