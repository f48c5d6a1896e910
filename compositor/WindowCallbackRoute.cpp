/*
 * Translates one window's close and keyboard events into calls on the C callback table. The
 * methods all go through callMember, which takes the table member as a template argument and puts
 * the table's opaque pointer and the window id ahead of the event's own arguments.
 */
#include "compositor/WindowCallbackRoute.h"

#include "compositor/CallbackTables.h"

namespace Tesk {

namespace {

// Calls one member of the table last published, holding that table for the
// call: a callback that replaces the table cannot pull it away under itself.
template <auto Member, typename... Args>
void callMember(uint32_t windowId, Args... args) {
    const auto table = TeskGlobal::compositorCallbacks().current();
    if (table && (*table).*Member) {
        ((*table).*Member)(table->opaque, windowId, args...);
    }
}

} // namespace

void WindowCallbackRoute::closed() const {
    callMember<&TeskCompositorCallbacks::windowClosed>(windowId);
}

void WindowCallbackRoute::key(uint32_t key, uint32_t state, uint32_t timeMs) const {
    // The state value itself is not passed on, so a receiver cannot tell 1 from 2; both arrive as
    // keyDown.
    if (state != 0) {
        callMember<&TeskCompositorCallbacks::keyDown>(windowId, key, timeMs);
    } else {
        callMember<&TeskCompositorCallbacks::keyUp>(windowId, key, timeMs);
    }
}

void WindowCallbackRoute::keyRepeat(uint32_t key, uint32_t timeMs) const {
    callMember<&TeskCompositorCallbacks::keyRepeat>(windowId, key, timeMs);
}

void WindowCallbackRoute::text(const std::string& utf8) const {
    // The pointer borrows the event's string, so a receiver must copy the text to keep it.
    callMember<&TeskCompositorCallbacks::textInput>(windowId, utf8.c_str());
}

void WindowCallbackRoute::textRepeat(const std::string& utf8) const {
    callMember<&TeskCompositorCallbacks::textRepeat>(windowId, utf8.c_str());
}

void WindowCallbackRoute::modifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                    uint32_t group) const {
    callMember<&TeskCompositorCallbacks::keyModifiers>(windowId, depressed, latched, locked, group);
}

} // namespace Tesk
