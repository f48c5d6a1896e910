#pragma once

#include "scripting/AsyncResult.h"

#include <cstdint>
#include <optional>
#include <string>

// The main-thread ends of the image script calls: the checks that precede
// the image operation and the promise value made of its answer.
namespace Vorel::ImageScriptTasks {

// "Invalid window" unless the window lives, else what `call` gives.
template <typename Call>
AsyncResult onWindow(std::uint32_t windowId, Call&& call);

// "Source image not loaded" unless `source` is stored exactly so.
template <typename Call>
AsyncResult withSource(const std::string& source, Call&& call);

// A produced image's key, or "" when the operation was refused.
AsyncResult producedKey(const std::optional<std::string>& key);

bool windowLives(std::uint32_t windowId);
bool sourceStored(const std::string& source);

template <typename Call>
AsyncResult onWindow(std::uint32_t windowId, Call&& call) {
    if (!windowLives(windowId)) {
        return AsyncResult::failure("Invalid window");
    }
    return call();
}

template <typename Call>
AsyncResult withSource(const std::string& source, Call&& call) {
    if (!sourceStored(source)) {
        return AsyncResult::failure("Source image not loaded");
    }
    return call();
}

} // namespace Vorel::ImageScriptTasks
