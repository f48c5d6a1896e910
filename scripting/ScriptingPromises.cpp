#include "scripting/Scripting.h"

#include <stdexcept>

// Placeholder bodies, replaced as this area is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Vorel {

qjs::Value Scripting::createPendingPromise(uint64_t* id) { throw std::logic_error("not implemented"); }
bool Scripting::resolvePendingPromise(uint64_t id, const qjs::Value& value) { throw std::logic_error("not implemented"); }
bool Scripting::rejectPendingPromise(uint64_t id, const qjs::Value& reason) { throw std::logic_error("not implemented"); }
bool Scripting::settlePendingPromise(uint64_t id, const AsyncResult& result, Converter converter) { throw std::logic_error("not implemented"); }
void Scripting::enqueuePromiseCompletion(uint64_t id, AsyncResult result, std::shared_ptr<AsyncHandlers> handlers) { throw std::logic_error("not implemented"); }
uint64_t Scripting::processPromiseCompletions(uint64_t maxCount) { throw std::logic_error("not implemented"); }
std::function<void(AsyncResult)> Scripting::promiseCompletion(uint64_t id, std::shared_ptr<AsyncHandlers> handlers) { throw std::logic_error("not implemented"); }
qjs::Value Scripting::asyncValueToJs(const AsyncResult& result) { throw std::logic_error("not implemented"); }
qjs::Value Scripting::asyncErrorToJs(const AsyncResult& result) { throw std::logic_error("not implemented"); }
std::string Scripting::capturePromiseCreationStack() { throw std::logic_error("not implemented"); }

} // namespace Vorel
