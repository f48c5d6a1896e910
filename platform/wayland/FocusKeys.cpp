#include "platform/wayland/FocusKeys.h"

void FocusKeys::restart() {
    pressed_.clear();
}

void FocusKeys::press(uint32_t key) {
    pressed_.insert(key);
}

bool FocusKeys::release(uint32_t key) {
    return pressed_.erase(key) != 0;
}
