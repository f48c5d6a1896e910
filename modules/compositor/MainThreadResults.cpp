/*
 * Asks whether a window exists and turns a C call's yes or no into a promise result: `reported`
 * succeeds even with false, while `confirmed` fails with the refusal.
 */
#include "modules/compositor/MainThreadResults.h"

#include "compositor/tesk_compositor.h"

namespace Module {

bool windowLives(uint32_t windowId) {
    return tesk_window_exists(windowId);
}

Vorel::AsyncResult reported(bool acted) {
    return Vorel::AsyncResult::success(acted);
}

Vorel::AsyncResult confirmed(bool acted, const char* refusal) {
    return acted ? Vorel::AsyncResult::success(true) : Vorel::AsyncResult::failure(refusal);
}

} // namespace Module
