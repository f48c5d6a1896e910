#pragma once

#include "scripting/AsyncResult.h"
#include "scripting/qjs/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace Vorel {

class Scripting;

// What a script's device selector answered: the chosen candidate id, or no
// id and the reason. Called at most once, on the main thread.
using DeviceSelectorCompletion =
    std::function<AsyncResult(const std::optional<std::string>& chosenId, const std::string& error)>;

// Asks the script's selector (script thread) which device candidate to use,
// waiting at most 5000 ms for its answer or its promise. The returned
// promise settles from the result of the completion.
qjs::Value invokeVulkanDeviceSelector(Scripting& runtime, qjs::Value selector, qjs::Value request,
                                      DeviceSelectorCompletion completion);

// Fails the GPU device-selector requests still waiting for this runtime's
// scripts, so that no window creation waits for a script thread that is
// gone. Main thread, once the script thread has stopped.
void cancelVulkanDeviceSelectors(Scripting& runtime);

} // namespace Vorel
