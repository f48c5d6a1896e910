#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <initializer_list>
#include <string>

// JavaScript source of an object literal built from fuzz bytes, for the
// readers of script options: members named as the readers read them, with
// values of every kind, getters that return or throw, objects whose
// conversions throw, throwing and revoked proxies, and arrays up to the
// longest length. Evaluating it runs no loop and gives the same values each
// time, so reading its object twice must give the same result.
class ScriptObjectSource {
public:
    explicit ScriptObjectSource(FuzzedDataProvider& input)
        : input(input) {}

    // An object literal; `firstMember` ("role: 'bar'", say) leads when given.
    std::string object(const std::string& firstMember = {});
    std::string value();
    // One of the given texts as a string literal.
    std::string oneOf(std::initializer_list<const char*> texts);

private:
    std::string member();
    std::string name();
    std::string number();
    std::string text();
    std::string array();

    FuzzedDataProvider& input;
    int depth = 0;
};
