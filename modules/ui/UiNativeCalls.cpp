/*
 * Holds the process-wide pointer to the table of UI C functions, which an override swaps and later
 * puts back.
 */
#include "modules/ui/UiNativeCalls.h"

#include <atomic>

namespace {

const Module::UserInterfaceInternal::UiNativeCalls realUiCalls{};
std::atomic<const Module::UserInterfaceInternal::UiNativeCalls*> uiCallsInUse{&realUiCalls};

} // namespace

namespace Module::UserInterfaceInternal {

const UiNativeCalls& uiNative() {
    return *uiCallsInUse.load(std::memory_order_acquire);
}

UiNativeCallsOverride::UiNativeCallsOverride(const UiNativeCalls& calls)
    : previous(uiCallsInUse.exchange(&calls, std::memory_order_acq_rel)) {}

UiNativeCallsOverride::~UiNativeCallsOverride() {
    // Stores what this override replaced, whatever is in use now, so nested overrides must end in
    // reverse order.
    uiCallsInUse.store(previous, std::memory_order_release);
}

} // namespace Module::UserInterfaceInternal
