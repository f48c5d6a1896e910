#include "modules/ui/UserInterfaceInternal.h"

namespace Module::UserInterfaceInternal {

// The modules register no callback context yet, so there is none to disable.

void clearCallbackContextsForScripting(Vorel::Scripting&) {}

void clearAllCallbackContexts() {}

} // namespace Module::UserInterfaceInternal
