/*
 * Each lease raises a shared count and lowers it when destroyed; reaching zero clears reserved,
 * which the constructor does not set.
 */
#include "compositor/BackendState.h"

#include <utility>

namespace Tesk {

BackendState::Lease::Lease(std::shared_ptr<BackendState> state)
    : state(std::move(state)) {
    ++this->state->leases;
}

BackendState::Lease::~Lease() {
    if (--state->leases == 0) {
        state->reserved = false;
    }
}

} // namespace Tesk
