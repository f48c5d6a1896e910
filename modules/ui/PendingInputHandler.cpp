/*
 * Releases a non-null context on destruction only if handOver was never called, so that it has a
 * single releaser.
 */
#include "modules/ui/PendingInputHandler.h"

#include "modules/ui/UiCallbackRegistry.h"

namespace Module::UserInterfaceInternal {

PendingInputHandler::~PendingInputHandler() {
    if (context != nullptr && !handedOver.load()) {
        releaseInputCallback(context);
    }
}

void* PendingInputHandler::handOver() {
    handedOver.store(true);
    return context;
}

} // namespace Module::UserInterfaceInternal
