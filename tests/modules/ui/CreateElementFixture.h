/*
 * Replaces the UI module's C functions with recording ones for the life of a test and offers the
 * record as text. A test passes a description to createOn(), which waits for the promise, and then
 * compares the calls through the joined views. The record and the callback registry are shared by
 * the whole process, so the constructor resets the first and the destructor empties the second.
 */
#pragma once

// The UI module on the test thread with every C function recording, for the
// tests of createElement.

#include "RecordingCreationCalls.h"
#include "UiModuleFixture.h"
#include "modules/ui/UiCallbackRegistry.h"
#include "modules/ui/UserInterfaceInternal.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Vorel::Testing {

class CreateElementFixture : public UiModuleFixture {
protected:
    // The handler f notes the kind of each event in `seen`, so a test can tell from script that a
    // handler was reached.
    CreateElementFixture() {
        uiCallRecord() = {};
        creationCalls() = {};
        addRecordingCreationCalls(recording);
        eval("globalThis.seen = []; globalThis.f = (e) => { seen.push(e.kind); };");
    }

    // Runs before the members and the base are destroyed, so the override is still in place while
    // contexts are released.
    ~CreateElementFixture() override {
        Module::UserInterfaceInternal::clearAllCallbackContexts();
        for (const auto& context : Module::UserInterfaceInternal::registeredCallbackContexts()) {
            Module::UserInterfaceInternal::releaseInputCallback(context.get());
        }
    }

    // The description is pasted in as script source, so it may be any expression, such as a
    // function call that builds a deep tree.
    std::string createOn(uint32_t window, const std::string& description) {
        return settle("ui.createElement(" + std::to_string(window) + ", " + description + ")");
    }

    std::vector<std::string>& calls() { return uiCallRecord().calls; }

    // A fresh record, new elements numbered from 100 again.
    void forgetCalls() {
        // A failure chosen through uiCallRecord().failing stays in force.
        calls().clear();
        creationCalls().nextElement = 100;
    }

    std::string allCalls() { return joined(calls()); }

    // The calls after the first createElement, without the layout warning.
    std::string callsAfterCreation() {
        std::vector<std::string> rest;
        // Starting at 1 assumes that the first call is createElement; an empty record gives an
        // empty text.
        for (size_t index = 1; index < calls().size(); ++index) {
            if (calls()[index].rfind("logWarn(", 0) != 0) {
                rest.push_back(calls()[index]);
            }
        }
        return joined(rest);
    }

    // Prefixes are best given with their parenthesis, so that longer names do not count too.
    size_t count(const std::string& prefix) {
        return static_cast<size_t>(
            std::count_if(calls().begin(), calls().end(),
                          [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

    static std::string joined(const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& call : list) {
            text += (text.empty() ? "" : " ") + call;
        }
        return text;
    }

    // Must stay declared before calledInstead, which is built from it. The constructor adds the
    // creation calls to this object only after that.
    Module::UserInterfaceInternal::UiNativeCalls recording = recordingUiCalls();
    Module::UserInterfaceInternal::UiNativeCallsOverride calledInstead{recording};
};

} // namespace Vorel::Testing
