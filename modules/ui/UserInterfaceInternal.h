#pragma once

namespace Vorel {
class Scripting;
}

// The script callback contexts through which UI events reach scripts.
namespace Module::UserInterfaceInternal {

// Disables every callback context of the runtime.
void clearCallbackContextsForScripting(Vorel::Scripting& runtime);
// Disables every callback context of every runtime.
void clearAllCallbackContexts();

} // namespace Module::UserInterfaceInternal
