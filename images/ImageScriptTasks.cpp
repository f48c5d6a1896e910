#include "images/ImageScriptTasks.h"

#include "compositor/tesk_compositor.h"
#include "images/ImageCalls.h"

namespace Vorel::ImageScriptTasks {

AsyncResult producedKey(const std::optional<std::string>& key) {
    return AsyncResult::success(key.value_or(std::string()));
}

bool windowLives(std::uint32_t windowId) {
    return tesk_window_exists(windowId);
}

bool sourceStored(const std::string& source) {
    return ImageCalls::exists(source.c_str());
}

} // namespace Vorel::ImageScriptTasks
