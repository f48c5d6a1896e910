#pragma once

namespace Vorel {
class Scripting;
}

namespace Module {

class ExportTable;

// setTextInput: a window's text field as its input method should see it.
void addTextInputFunctions(ExportTable& table, Vorel::Scripting& runtime);
// The "textInputMethod" event: the edits input methods complete.
void registerTextInputEvents(Vorel::Scripting& runtime);

} // namespace Module
