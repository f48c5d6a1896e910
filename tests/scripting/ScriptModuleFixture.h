#pragma once

// A runtime whose engine lives on the test thread (see PromiseOutcomeFixture),
// for tests of the built-in script modules: a module is imported as a global
// and script expressions are described as text.

#include "PromiseOutcomeFixture.h"

#include <string>

namespace Vorel::Testing {

class ScriptModuleFixture : public PromiseOutcomeFixture {
protected:
    // Makes the exports of the registered module `moduleName` the global `globalName`.
    void importAs(const std::string& moduleName, const std::string& globalName) {
        runtime.context().eval("import * as " + globalName + " from '" + moduleName +
                                   "'; globalThis." + globalName + " = " + globalName + ";",
                               "<test>", JS_EVAL_TYPE_MODULE);
    }

    // String(value) of the expression, or what it throws as "throws Name: message".
    std::string describe(const std::string& expression) {
        return eval("(() => { try { return String(" + expression +
                    "); } catch (e) { return 'throws ' + e.name + ': ' + e.message; } })()");
    }

    // Tracks the promise that `call` returns, runs every queue and returns how it settled.
    std::string settle(const std::string& call) {
        eval("track('call', " + call + ");");
        runUntilIdle();
        return outcome("call");
    }
};

} // namespace Vorel::Testing
