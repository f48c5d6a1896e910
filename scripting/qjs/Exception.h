#pragma once

struct JSContext;

namespace qjs {

// Thrown by the binding layer when a call into the engine failed: the script
// exception is pending in the context. Deliberately not a std::exception, so
// that handlers for native failures never swallow a script exception.
class exception {
public:
    explicit exception(JSContext* ctx)
        : ctx(ctx) {}

    JSContext* context() const { return ctx; }

private:
    JSContext* ctx;
};

// Drops the context's pending exception, for callers that replace it with a
// result of their own.
void discardPendingException(JSContext* ctx);

} // namespace qjs
