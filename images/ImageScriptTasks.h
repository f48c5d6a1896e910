#pragma once

#include "images/ImageJobQueue.h"
#include "images/ImageOps.h"
#include "images/PendingImage.h"
#include "scripting/AsyncResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {
class Scripting;
}

namespace qjs {
class Value;
}

// The process-thread ends of the image script calls: the checks that precede
// the image operation, its pixel work, and the promise value made of its
// answer. Every call of "Tesk/Image" and "Tesk/Screenshot" is a job of its
// runtime's image queue, so the calls find the store in their order.
namespace Vorel::ImageScriptTasks {

using Begun = ImageJobQueue::Begun;
using Begin = ImageJobQueue::Begin;

// Queues the job for the runtime's image queue and gives its promise.
// Script thread.
qjs::Value enqueue(Scripting& runtime, Begin job);

// "Invalid window" unless the window lives, else what `call` gives.
template <typename Call>
Begun onWindow(std::uint32_t windowId, Call&& call);

// "Source image not loaded" unless `source` is stored exactly so.
template <typename Call>
Begun withSource(const std::string& source, Call&& call);

// A produced image's key, or "" when the operation was refused.
AsyncResult producedKey(const std::optional<std::string>& key);

// A producing call's job from its checks: the pixels made on the worker,
// stored on the process thread, the key or "" the answer. An image refused
// for its size or memory answers "" and logs why.
Begun producing(const std::function<std::optional<PendingImage>()>& prepare);

// The answer `call` gives, or "" with the reason logged when it refused an
// image for its size.
AsyncResult refusable(const std::function<AsyncResult()>& call);

// A reading call's job: `read` runs on the worker over the stored image.
using Reading = std::function<AsyncResult(const ImageOps::Image& image)>;
Begun reading(std::shared_ptr<const ImageOps::Image> image, Reading read);

bool windowLives(std::uint32_t windowId);
bool sourceStored(const std::string& source);

template <typename Call>
Begun onWindow(std::uint32_t windowId, Call&& call) {
    if (!windowLives(windowId)) {
        return AsyncResult::failure("Invalid window");
    }
    return call();
}

template <typename Call>
Begun withSource(const std::string& source, Call&& call) {
    if (!sourceStored(source)) {
        return AsyncResult::failure("Source image not loaded");
    }
    return call();
}

} // namespace Vorel::ImageScriptTasks
