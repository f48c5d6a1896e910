#pragma once

#include "scripting/qjs/Value.h"

#include <string>
#include <vector>

namespace Vorel {
class Scripting;
} // namespace Vorel

namespace Module {

// Creates the ES module "Vorel/Log" in the runtime's context, on the script
// thread: debug, info, warn and error, each taking any arguments and writing
// them as one row of its level into the process log.
void Log(Vorel::Scripting& runtime);

// The texts of the arguments, in order, joined by single spaces.
std::string logMessage(const std::vector<qjs::Value>& arguments);

// The log text of one script value: numbers in "%f" form, strings unquoted,
// objects as indented JSON, and "[Object]" for whatever has no such text.
// Throws `qjs::exception` only when a string cannot be converted.
std::string jsValueToString(const qjs::Value& value);

} // namespace Module
