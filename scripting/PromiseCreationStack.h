#pragma once

#include "scripting/qjs/EngineInternals.h"
#include "scripting/qjs/Value.h"

#include <quickjs.h>

#include <memory>
#include <string>
#include <vector>

namespace Vorel {

// The stack text attached to a rejected promise: what evaluating, where the
// promise is created, the snippet
//   (()=>{ const e = new Error('Promise created here'); return (e && e.stack) ? String(e.stack) : ''; })()
// as global code named "<vorel-promise>" returns. Evaluating it for every
// promise costs more than the rest of the promise's way, so the text is made
// from the engine's own trace of the current frames behind the snippet's
// two, and kept per call stack: the same frames give the same text. The
// snippet itself still runs whenever a script has replaced the global Error
// or String it uses.
class PromiseCreationStack {
public:
    using Text = std::shared_ptr<const std::string>;

    // On the engine's thread, before any script code runs.
    explicit PromiseCreationStack(JSContext* ctx);
    ~PromiseCreationStack();
    PromiseCreationStack(const PromiseCreationStack&) = delete;
    PromiseCreationStack& operator=(const PromiseCreationStack&) = delete;

    // The text for the current call stack; empty when the snippet would
    // return nothing or fail.
    Text capture();

private:
    struct KnownStack {
        std::vector<QjsFrameKey> frames;
        // Keep the frames' functions and names alive, so that no other
        // function or name can take their addresses while they key a text.
        std::vector<qjs::Value> held;
        Text text;
    };

    bool snippetGlobalsAreIntrinsic() const;
    void readCurrentFrames();
    Text knownText();
    Text traceText();
    void remember(Text text);
    std::string evaluateSnippet();

    JSContext* ctx;
    JSAtom errorAtom;
    JSAtom stringAtom;
    qjs::Value intrinsicError;
    qjs::Value intrinsicString;
    qjs::Value snippet;
    // The snippet's own two frames, as they begin every text.
    std::string snippetFrames;
    std::vector<QjsFrameKey> currentFrames;
    // Most recently used first.
    std::vector<KnownStack> known;
};

} // namespace Vorel
