#include "scripting/Scripting.h"

#include <stdexcept>

// Placeholder bodies, replaced as this area is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Vorel {

bool Scripting::startScriptThread(std::function<bool(Scripting&)> bootstrap, std::function<void()> pump) { throw std::logic_error("not implemented"); }
void Scripting::requestScriptStop() { throw std::logic_error("not implemented"); }
void Scripting::stopScriptThread() { throw std::logic_error("not implemented"); }
bool Scripting::finishScriptStop() { throw std::logic_error("not implemented"); }
bool Scripting::isScriptThreadRunning() const { throw std::logic_error("not implemented"); }
void Scripting::clearState() { throw std::logic_error("not implemented"); }
void Scripting::initializeRuntime() { throw std::logic_error("not implemented"); }
void Scripting::runScriptThreadLoop() { throw std::logic_error("not implemented"); }
bool Scripting::executePendingJobs() { throw std::logic_error("not implemented"); }
bool Scripting::processPendingJobsOnly() { throw std::logic_error("not implemented"); }
bool Scripting::verifyScriptThread(const char* label) const { throw std::logic_error("not implemented"); }
void Scripting::printJSException(JSContext* ctx) { throw std::logic_error("not implemented"); }

} // namespace Vorel
