#pragma once

#include "scripting/AsyncResult.h"

#include <cstdint>
#include <utility>

namespace Module {

// The results of the module's main-thread steps.

bool windowLives(uint32_t windowId);

// "Window does not exist" unless the window lives at this moment, else what
// `call` gives.
template <typename Call>
Vorel::AsyncResult onLiveWindow(uint32_t windowId, Call&& call) {
    if (!windowLives(windowId)) {
        return Vorel::AsyncResult::failure("Window does not exist");
    }
    return std::forward<Call>(call)();
}

// Whatever the C function reported, as the promise's value.
Vorel::AsyncResult reported(bool acted);

// True when the C function acted, else the failure `refusal`.
Vorel::AsyncResult confirmed(bool acted, const char* refusal);

} // namespace Module
