#pragma once

// Imports a registered script module in a runtime whose engine lives on the
// test thread and lists what it exports.

#include "scripting/PromiseOutcomeFixture.h"

#include <string>

namespace Vorel::Testing {

// The module's export names, sorted and joined by ","; a failed import throws
// std::runtime_error with the script exception's text.
inline std::string exportedNames(Scripting& runtime, const std::string& moduleName) {
    try {
        runtime.context().eval("import * as imported from '" + moduleName +
                                   "'; globalThis.importedNames = "
                                   "Object.keys(imported).sort().join(',');",
                               "<test>", JS_EVAL_TYPE_MODULE);
    } catch (const qjs::exception& thrown) {
        throw std::runtime_error(takeExceptionText(thrown.context()));
    }
    return evaluateHere(runtime, "importedNames");
}

} // namespace Vorel::Testing
