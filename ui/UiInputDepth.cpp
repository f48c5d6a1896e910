/*
 * Raises a shared nesting counter on construction and lowers it on destruction; the flush at zero
 * catches standard exceptions, because one escaping a destructor would end the program.
 */
#include "ui/UiInputDepth.h"

#include "app/Logger.h"

#include <exception>

namespace Vorel {

UiInput::Depth::Depth(UiInput& input, UserInterface& ui)
    : input(input)
    , ui(ui)
    , keepAlive(ui.weak_from_this().lock()) {
    ++input.depth;
}

UiInput::Depth::~Depth() {
    if (--input.depth != 0) {
        return;
    }
    try {
        input.flushCancels(ui);
    } catch (const std::exception& error) {
        Logger::error(std::string("Input cancellation failed: ") + error.what());
    }
}

} // namespace Vorel
