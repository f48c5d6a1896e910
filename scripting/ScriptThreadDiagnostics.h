#pragma once

#include <string>
#include <thread>

namespace Vorel {

// Whether the TESK_SCRIPT_THREAD_DIAGNOSTICS debug rows are written. The
// environment is read on first use and the answer kept for the process.
bool scriptThreadDiagnosticsEnabled();

// The switch's reading of one value: on for exactly "1", "true" or "TRUE";
// null (no variable) and every other value mean off.
bool parseScriptThreadDiagnosticsValue(const char* value);

// A thread identity as log rows show it: the standard stream output, a
// decimal number, or "thread::id of a non-executing thread" for the empty id.
std::string threadIdText(std::thread::id id);

} // namespace Vorel
