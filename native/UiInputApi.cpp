/*
 * Registers native input callbacks and input options, for one element or a whole window. Values
 * that can be refused without a UI are checked first; the rest runs inside the UiFrame wrappers.
 * Each function calls cancelInput before it writes the new state, so the cancellation still meets
 * the old handlers and options.
 */
#include "app/ThreadScopes.h"
#include "native/NativeInputHandler.h"
#include "native/UiFrame.h"
#include "native/UiProviderScope.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"

#include <memory>

using namespace Vorel;

// Wrapped first: when the call fails afterwards, dropping the wrapper
// releases the user pointer before the caller sees 0.
int tesk_ui_set_input_handler(uint32_t window, int32_t element, uint32_t kind, VorelInputCallback callback,
                              void* user, VorelInputRelease release) {
    // Guards the index into the element's handlers below. Nothing is wrapped yet, so the release
    // function does not run on this path.
    if (kind >= inputKindCount) {
        return 0;
    }
    return Tesk::guardCApi(__func__, 0, [&] {
        InputHandler handler = nativeInputHandler(callback, user, release, HandlerTarget::Element);
        return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement&) {
            ui.cancelInput("registration-changed", element, nullptr);
            // Looked up again because the cancellation may have removed the element; the reference
            // passed to this body is left unnamed so that it can't be used afterwards.
            UiElement* target = ui.findElement(element);
            if (!target) {
                return 0;
            }
            target->handlers[kind] = std::move(handler);
            // A handler makes the element a hit target, but setting a null callback leaves the
            // flag as it was.
            if (callback) {
                target->hitTarget = true;
            }
            return 1;
        });
    });
}

int tesk_ui_set_input_options(uint32_t window, int32_t element, TeskUiInputOptions options) {
    // Converted before anything else, so refused options do not cancel input in progress.
    const auto converted = UiRecords::toInputOptions(options);
    if (!converted) {
        return 0;
    }
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement&) {
        ui.cancelInput("options-changed", element, nullptr);
        // The same fresh lookup as for handlers, for the same reason.
        UiElement* target = ui.findElement(element);
        if (!target) {
            return 0;
        }
        target->inputOptions = *converted;
        // Blocking input needs the element to be hit; turning blocking off later does not clear
        // the flag.
        if (converted->blockInput) {
            target->hitTarget = true;
        }
        return 1;
    });
}

int vorel_input_set_options(uint32_t window, TeskUiInputOptions options) {
    const auto converted = UiRecords::toInputOptions(options);
    if (!converted) {
        return 0;
    }
    return UiFrame::onUi(__func__, window, 0, [&](UserInterface& ui) {
        ui.cancelInput("options-changed", -1, nullptr);
        ui.input.windowOptions = *converted;
        return 1;
    });
}

// Each owner (the native module whose code runs, else the calling thread's
// UI-provider scope) keeps one set per window and replaces only its own. Null arrays are refused before anything
// is wrapped, so no release runs for them.
int vorel_input_set_handlers(uint32_t window, const VorelInputCallback* callbacks, void* const* users,
                             VorelInputRelease release) {
    if (!callbacks || !users) {
        return 0;
    }
    return Tesk::guardCApi(__func__, 0, [&] {
        const void* owner =
            threadScopes().inputOwner ? threadScopes().inputOwner : getUiProviderThreadScope();
        auto handlers = std::make_shared<InputHandlers>();
        // Both arrays must hold inputKindCount entries. Every wrapper gets the same release
        // function but its own user pointer.
        for (size_t kind = 0; kind < inputKindCount; ++kind) {
            (*handlers)[kind] =
                nativeInputHandler(callbacks[kind], users[kind], release, HandlerTarget::Window);
        }
        // Uses onOwnerThread rather than onUi because the body needs the provider's hook as well
        // as the UI.
        return UiFrame::onOwnerThread(__func__, 0, [&](const UiCall& call) {
            const auto ui = call.ui(window);
            if (!ui) {
                return 0;
            }
            // The hook is optional and runs before this UI cancels its own input.
            if (call.provider().registrationHook) {
                call.provider().registrationHook(window, owner, "registration-changed");
            }
            ui->cancelInput("registration-changed", 0, owner);
            // Has to precede the next line, whose move leaves the local pointer empty.
            ui->windowHandlerRefs[owner] = handlers;
            ui->windowHandlers[owner] = std::move(handlers);
            return 1;
        });
    });
}
