#include "scripting/Scripting.h"

#include <stdexcept>

// Placeholder bodies, replaced as this area is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Vorel {

bool Scripting::isMainThread() const { throw std::logic_error("not implemented"); }
bool Scripting::isNativeThread() const { throw std::logic_error("not implemented"); }
bool Scripting::isScriptThread() const { throw std::logic_error("not implemented"); }
std::thread::id Scripting::currentScriptThreadId() const { throw std::logic_error("not implemented"); }
void Scripting::setScriptThreadId(std::thread::id id) { throw std::logic_error("not implemented"); }
void Scripting::enqueueScriptThreadTask(std::function<void(Scripting&)> task, std::string tag, bool forceQueue) { throw std::logic_error("not implemented"); }
void Scripting::enqueueMainThreadTask(std::function<void()> task) { throw std::logic_error("not implemented"); }
void Scripting::enqueueMainThreadPostSyncTask(std::function<void()> task) { throw std::logic_error("not implemented"); }
bool Scripting::enqueueProcessThreadTask(std::function<void()> run, std::function<void()> cancel) { throw std::logic_error("not implemented"); }
uint64_t Scripting::processScriptThreadTasks(uint64_t maxTasks) { throw std::logic_error("not implemented"); }
uint64_t Scripting::processMainThreadTasks(uint64_t maxTasks, int64_t* budgetNs) { throw std::logic_error("not implemented"); }
uint64_t Scripting::processMainThreadPostSyncTasks(uint64_t maxTasks, int64_t* budgetNs) { throw std::logic_error("not implemented"); }
uint64_t Scripting::processProcessThreadTasks(uint64_t maxTasks, int64_t* budgetNs) { throw std::logic_error("not implemented"); }
void Scripting::closeProcessThreadTasks() { throw std::logic_error("not implemented"); }
void Scripting::openProcessThreadTasks() { throw std::logic_error("not implemented"); }
void Scripting::wakeMainThread() const { throw std::logic_error("not implemented"); }
void Scripting::setMainThreadWakeCallback(std::function<void()> wake) { throw std::logic_error("not implemented"); }
void Scripting::wakeScriptThread() { throw std::logic_error("not implemented"); }

} // namespace Vorel
