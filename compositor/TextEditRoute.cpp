/*
 * Passes an input-method edit straight on to whichever text-input callback is registered at that
 * moment.
 */
#include "compositor/TextEditRoute.h"

#include "compositor/CallbackTables.h"
#include "platform/wayland/TextInputEdit.h"

namespace Tesk {

void TextEditRoute::operator()(const TextInputEdit& edit, uint32_t inputId) const {
    const auto registration = TeskGlobal::textInputCallback().current();
    if (!registration || registration->callback == nullptr) {
        return;
    }
    // The text pointers borrow the edit's strings; a callback that needs them later must copy.
    const TeskTextInputEdit record{
        edit.text.c_str(), edit.preedit.c_str(), edit.cursorBegin, edit.cursorEnd,
        edit.beforeLength, edit.afterLength,     inputId};
    registration->callback(registration->opaque, windowId, &record);
}

} // namespace Tesk
