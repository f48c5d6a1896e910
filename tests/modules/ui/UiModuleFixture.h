#pragma once

// A runtime on the test thread with "Vorel/UserInterface" and "Vorel/Input"
// registered and imported as the globals `ui` and `input`.

#include "modules/ModuleExports.h"
#include "modules/ui/UserInterfaceModule.h"

namespace Vorel::Testing {

class UiModuleFixture : public PromiseOutcomeFixture {
protected:
    UiModuleFixture() {
        Module::UserInterface(runtime);
        runtime.context().eval("import * as ui from 'Vorel/UserInterface';"
                               "import * as input from 'Vorel/Input';"
                               "globalThis.ui = ui; globalThis.input = input;",
                               "<test>", JS_EVAL_TYPE_MODULE);
    }

    // Runs `code`, tracks the promise it gives under "call" and settles it.
    std::string settle(const std::string& code) {
        eval("track('call', " + code + ")");
        runUntilIdle();
        return outcome("call");
    }

    // Source of an array of `length` whose every element throws when read:
    // a refusal of it shows that the reader looked at its length alone.
    static std::string unreadableList(const std::string& length) {
        return "new Proxy(new Array(" + length +
               "), {get: (list, key) => key === 'length' ? list.length"
               " : (() => { throw new Error('element read'); })()})";
    }

    // The text of what `code` throws synchronously, or "no exception".
    std::string thrown(const std::string& code) {
        return eval("(() => { try { " + code +
                    "; return 'no exception'; } catch (e) { return e.name + ': ' + e.message; } "
                    "})()");
    }
};

} // namespace Vorel::Testing
