/*
 * Holds one process-wide table for each kind of callback. They are function-local statics, built
 * on first use, so a caller that runs during static initialization still finds a constructed
 * table.
 */
#include "compositor/CallbackTables.h"

namespace TeskGlobal {

Tesk::Published<TeskCompositorCallbacks>& compositorCallbacks() {
    static Tesk::Published<TeskCompositorCallbacks> table;
    return table;
}

Tesk::Published<TeskRawCallbacks>& rawCallbacks() {
    static Tesk::Published<TeskRawCallbacks> table;
    return table;
}

Tesk::Published<TextInputRegistration>& textInputCallback() {
    static Tesk::Published<TextInputRegistration> registration;
    return registration;
}

Tesk::Published<DragRegistration>& dragCallback() {
    static Tesk::Published<DragRegistration> registration;
    return registration;
}

} // namespace TeskGlobal
