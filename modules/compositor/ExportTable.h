#pragma once

#include "scripting/qjs/Function.h"
#include "scripting/qjs/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace Module {

// The module's functions by export name, made by the groups of functions
// and taken out in the module's own order.
class ExportTable {
public:
    explicit ExportTable(JSContext* ctx)
        : ctx(ctx) {}

    // A function whose arguments are converted and counted as `body` declares them.
    template <typename Body>
    void add(const char* name, Body body) {
        functions.insert_or_assign(name,
                                   qjs::newFunction(ctx, name, std::function(std::move(body))));
    }
    // Two function objects of one behaviour.
    template <typename Body>
    void addPair(const char* name, const char* alias, const Body& body) {
        add(name, body);
        add(alias, body);
    }

    // The function of that name, once; none when no group made it.
    std::optional<qjs::Value> take(const std::string& name) {
        const auto found = functions.find(name);
        if (found == functions.end()) {
            return std::nullopt;
        }
        qjs::Value function = std::move(found->second);
        functions.erase(found);
        return function;
    }

    JSContext* context() const { return ctx; }

private:
    JSContext* ctx;
    std::unordered_map<std::string, qjs::Value> functions;
};

} // namespace Module
