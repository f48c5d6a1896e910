#pragma once

namespace Vorel {
class Scripting;
}

namespace Module {

class ExportTable;

// setClipboardText, getClipboardText, startDrag, cancelDrag and
// setDropTarget.
void addDataTransferFunctions(ExportTable& table, Vorel::Scripting& runtime);
// The "dragEvent" of every window, delivered to the runtime's scripts.
void registerDragEvents(Vorel::Scripting& runtime);

} // namespace Module
