#pragma once

namespace Vorel {
class Scripting;
}

namespace Module {

class ExportTable;

// listDisplays, setOutputPosition, listInputDevices and
// setInputDeviceOutput: the displays and input devices of the machine.
void addDisplayFunctions(ExportTable& table, Vorel::Scripting& runtime);

} // namespace Module
