/*
 * Counts the scopes open on this thread; each destructor undoes its constructor's increment.
 */
#include "scripting/ModuleLoadScope.h"

namespace Vorel {

thread_local int ModuleLoadScope::depth = 0;

ModuleLoadScope::ModuleLoadScope() {
    ++depth;
}

ModuleLoadScope::~ModuleLoadScope() {
    --depth;
}

bool ModuleLoadScope::outermost() {
    return depth == 1;
}

} // namespace Vorel
