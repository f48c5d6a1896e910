/*
 * Reads the switch for the script thread's debug rows from the environment and turns thread ids
 * into log text.
 */
#include "scripting/ScriptThreadDiagnostics.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

namespace Vorel {

bool parseScriptThreadDiagnosticsValue(const char* value) {
    if (value == nullptr) {
        return false;
    }
    const std::string_view text(value);
    return text == "1" || text == "true" || text == "TRUE";
}

bool scriptThreadDiagnosticsEnabled() {
    // A local static is initialised once even when several threads arrive together, so later
    // changes to the environment have no effect.
    static const bool enabled =
        parseScriptThreadDiagnosticsValue(std::getenv("TESK_SCRIPT_THREAD_DIAGNOSTICS"));
    return enabled;
}

std::string threadIdText(std::thread::id id) {
    std::ostringstream text;
    text << id;
    return text.str();
}

} // namespace Vorel
