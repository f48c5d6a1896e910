#include "scripting/Scripting.h"

#include <stdexcept>

// Placeholder bodies, replaced as this area is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Vorel {

void Scripting::eventsModule() { throw std::logic_error("not implemented"); }
void Scripting::registerSetInterval() { throw std::logic_error("not implemented"); }
void Scripting::trigger(const std::string& eventName, qjs::Value value) { throw std::logic_error("not implemented"); }
void Scripting::trigger(const std::string& eventName) { throw std::logic_error("not implemented"); }
bool Scripting::hasEventListeners(const std::string& eventName) const { throw std::logic_error("not implemented"); }
void Scripting::processTimers(double nowMs) { throw std::logic_error("not implemented"); }
void Scripting::refreshNextTimerFireMs() { throw std::logic_error("not implemented"); }
void Scripting::updateScriptTimeMs(double ms) { throw std::logic_error("not implemented"); }
double Scripting::scriptTimeNowMs() const { throw std::logic_error("not implemented"); }
void Scripting::requestPreRenderTick(unsigned windowId, double time, double integration, Point cameraPosition, Point cameraFrame, Point viewport) { throw std::logic_error("not implemented"); }

} // namespace Vorel
