/*
 * Makes the stack text for a promise being created while running the JavaScript snippet as rarely
 * as possible. The constructor compiles the snippet and runs it once to learn the text of its own
 * frames. After that, capture reads the keys of the current frames and looks them up in a short
 * list of known stacks; on a miss it joins the snippet's frames with the engine's trace and
 * remembers the result. The steps share currentFrames, so the frames must be read before the
 * lookup and before remembering.
 */
#include "scripting/PromiseCreationStack.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Vorel {

namespace {

constexpr char snippetText[] =
    "(()=>{ const e = new Error('Promise created here'); return (e && e.stack) ? "
    "String(e.stack) : ''; })()";
constexpr char snippetFileName[] = "<vorel-promise>";
constexpr size_t knownStacksKept = 16;

// The four-iterator std::equal also compares lengths, so a stack that is only the beginning of
// another does not match. Names are compared by address, not by content.
bool sameFrames(const std::vector<QjsFrameKey>& a, const std::vector<QjsFrameKey>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const QjsFrameKey& x, const QjsFrameKey& y) {
                          return x.function == y.function && x.name == y.name &&
                                 x.position == y.position;
                      });
}

// Rebuilds an engine value from the bare pointer in a frame key. The tag must fit what the pointer
// refers to: object for a function, string for a name.
qjs::Value heldReference(JSContext* ctx, int tag, const void* pointer) {
    return qjs::Value::borrow(ctx, JS_MKPTR(tag, const_cast<void*>(pointer)));
}

// Takes over `value`; nothing unless it is a string that converts, and any
// exception on the way is dropped.
std::optional<std::string> textOf(JSContext* ctx, JSValue value) {
    try {
        const qjs::Value text = qjs::Value::checked(ctx, value);
        return text.isString() ? std::optional(text.toString()) : std::nullopt;
    } catch (const qjs::exception&) {
        // JS_GetException takes the pending exception out of the context and hands over its
        // ownership, so it has to be freed here.
        JS_FreeValue(ctx, JS_GetException(ctx));
        return std::nullopt;
    }
}

} // namespace

PromiseCreationStack::PromiseCreationStack(JSContext* ctx)
    : ctx(ctx)
    , errorAtom(JS_NewAtom(ctx, "Error"))
    , stringAtom(JS_NewAtom(ctx, "String")) {
    const qjs::Value global(ctx, JS_GetGlobalObject(ctx));
    // The original objects are kept so that capture can tell later whether a script has put
    // something else under these names.
    intrinsicError = qjs::Value(ctx, JS_GetProperty(ctx, global.get(), errorAtom));
    intrinsicString = qjs::Value(ctx, JS_GetProperty(ctx, global.get(), stringAtom));
    // Compiling without running gives a function that can be evaluated repeatedly without parsing
    // the source again. The length leaves out the terminating null.
    snippet = qjs::Value(ctx, JS_Eval(ctx, snippetText, sizeof snippetText - 1, snippetFileName,
                                      JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY));
    // With no script frame below it, the snippet's text is its own frames alone.
    snippetFrames = evaluateSnippet();
}

PromiseCreationStack::~PromiseCreationStack() {
    // Atoms are plain handles that nothing else here releases, so the context must still exist at
    // this point.
    JS_FreeAtom(ctx, errorAtom);
    JS_FreeAtom(ctx, stringAtom);
}

PromiseCreationStack::Text PromiseCreationStack::capture() {
    // Empty snippet frames mean that the first run gave no text, so there is nothing to put in
    // front of an engine trace.
    if (snippetFrames.empty() || !snippetGlobalsAreIntrinsic()) {
        return std::make_shared<const std::string>(evaluateSnippet());
    }
    readCurrentFrames();
    if (Text text = knownText()) {
        return text;
    }
    Text text = traceText();
    remember(text);
    return text;
}

// The snippet looks Error and String up as global variables.
bool PromiseCreationStack::snippetGlobalsAreIntrinsic() const {
    return qjs_global_is(ctx, errorAtom, intrinsicError.get()) &&
           qjs_global_is(ctx, stringAtom, intrinsicString.get());
}

void PromiseCreationStack::readCurrentFrames() {
    int count = qjs_stack_frame_keys(ctx, currentFrames.data(),
                                     static_cast<int>(currentFrames.size()));
    // A count above the room offered means that the keys did not all fit. With room for 3 and a
    // count of 5, the vector grows to 5 and is filled by a second call.
    if (count > static_cast<int>(currentFrames.size())) {
        currentFrames.resize(static_cast<size_t>(count));
        count = qjs_stack_frame_keys(ctx, currentFrames.data(), count);
    }
    currentFrames.resize(static_cast<size_t>(count));
}

PromiseCreationStack::Text PromiseCreationStack::knownText() {
    const auto found = std::find_if(known.begin(), known.end(), [this](const KnownStack& stack) {
        return sameFrames(stack.frames, currentFrames);
    });
    if (found == known.end()) {
        return nullptr;
    }
    // Moves the hit to the front and shifts those before it back by one: A B C with a hit on C
    // becomes C A B.
    std::rotate(known.begin(), found, found + 1);
    return known.front().text;
}

// The snippet's frames, then the engine's trace of the frames below it; the
// snippet returns nothing when the engine makes no trace.
PromiseCreationStack::Text PromiseCreationStack::traceText() {
    const std::optional<std::string> trace = textOf(ctx, qjs_stack_text(ctx));
    return std::make_shared<const std::string>(trace ? snippetFrames + *trace : std::string());
}

void PromiseCreationStack::remember(Text text) {
    KnownStack stack{currentFrames, {}, std::move(text)};
    for (const QjsFrameKey& frame : stack.frames) {
        stack.held.push_back(heldReference(ctx, JS_TAG_OBJECT, frame.function));
        if (frame.name) {
            stack.held.push_back(heldReference(ctx, JS_TAG_STRING, frame.name));
        }
    }
    // At 16 entries the last one, unused for longest, goes before the new one enters, and its held
    // references go with it.
    if (known.size() == knownStacksKept) {
        known.pop_back();
    }
    known.insert(known.begin(), std::move(stack));
}

// The snippet as written: what it returns, or nothing when it throws.
std::string PromiseCreationStack::evaluateSnippet() {
    // JS_EvalFunction consumes the value it is given, so it gets a duplicate and the compiled
    // snippet stays usable. A failed compilation is passed on as an exception, which textOf turns
    // into nothing.
    return textOf(ctx, JS_IsException(snippet.get()) ? JS_EXCEPTION
                                                     : JS_EvalFunction(ctx, snippet.dup()))
        .value_or(std::string());
}

} // namespace Vorel
