#pragma once

namespace Vorel {
class Scripting;
}

namespace Module {

class ExportTable;

// getWindowInfo, getScaleStatus, setUiScaling and listWindows: what a
// script learns of its windows, and the scaling of a window's UI.
void addWindowInformation(ExportTable& table, Vorel::Scripting& runtime);

} // namespace Module
