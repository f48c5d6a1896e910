#include "scripting/Scripting.h"

#include <chrono>

namespace Vorel {

void Scripting::setMainThreadWakeCallback(std::function<void()> wake) {
    mainThreadWake = std::move(wake);
    hasMainThreadWake = static_cast<bool>(mainThreadWake);
    updateScriptTimeMs(scriptTimeMs);
}

void Scripting::updateScriptTimeMs(double ms) {
    if (hasMainThreadWake) {
        scriptClockOffsetMs = steadyNowMs() - ms;
    }
    scriptTimeMs = ms;
}

double Scripting::scriptTimeNowMs() const {
    return hasMainThreadWake ? steadyNowMs() - scriptClockOffsetMs : scriptTimeMs.load();
}

double Scripting::steadyNowMs() {
    using Ms = std::chrono::duration<double, std::milli>;
    return Ms(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace Vorel
