/*
 * Gives each thread its own record, all null at first.
 */
#include "app/ThreadScopes.h"

namespace Vorel {

ThreadScopes& threadScopes() {
    static thread_local ThreadScopes scopes;
    return scopes;
}

} // namespace Vorel
