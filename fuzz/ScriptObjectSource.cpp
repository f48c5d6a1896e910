/*
 * Builds JavaScript expressions as text by recursive descent: object() writes members, member()
 * pairs a name with a value or getter, and value() writes a leaf or goes back into object() and
 * array(). The fuzz input makes each choice, so the order of the draws decides what given bytes
 * mean. A shared depth counter, raised on entering a container and lowered on leaving it, bounds
 * the recursion. Once the bytes run out, ranged draws return their minimum, so member and element
 * counts become 0 and the text closes.
 */
#include "ScriptObjectSource.h"

#include <cstdint>
#include <cstdio>

namespace {

// At this depth value() offers leaves only and object() writes at most one member. A container
// opened at depth 3 raises the counter to 4 and its values open no further one, so the recursion
// ends there.
constexpr int deepest = 4;
constexpr int mostMembers = 8;

// Every option and post-processing member the readers know, and one they do not.
constexpr const char* names[] = {"role",
                                 "edge",
                                 "thickness",
                                 "reserveSpace",
                                 "anchor",
                                 "size",
                                 "offset",
                                 "x",
                                 "y",
                                 "appId",
                                 "state",
                                 "maximized",
                                 "maximised",
                                 "fullscreen",
                                 "minimized",
                                 "minimised",
                                 "position",
                                 "title",
                                 "msaaSamples",
                                 "keyboardInteractivity",
                                 "acceptPointerEvents",
                                 "display",
                                 "key",
                                 "namespace",
                                 "exclusiveZone",
                                 "transparent",
                                 "postFx",
                                 "enabled",
                                 "passes",
                                 "id",
                                 "vert",
                                 "frag",
                                 "uiMode",
                                 "params",
                                 "type",
                                 "value",
                                 "length",
                                 "other"};

// Source text, computed by the engine: 2 ** 31 is one more than the largest int32. The brackets in
// -(2 ** 31) are needed, as JavaScript rejects a bare minus before the base of **.
constexpr const char* numbers[] = {"0",          "1",       "-1",  "0.5",      "2.9",
                                   "24",         "1e5",     "1e9", "2 ** 31",  "2 ** 31 - 1",
                                   "-(2 ** 31)", "2 ** 32", "NaN", "Infinity", "-Infinity",
                                   "-0",         "1e308",   "511", "512",      "16384"};

constexpr const char* words[] = {"top",        "bottom",     "left",   "right",    "bar",
                                 "overlay",    "background", "window", "lock",     "raw",
                                 "scene_only", "SCENE_ONLY", "float",  "int",      "bool",
                                 "vec2",       "vec3",       "vec4",   "mat4",     "exclusive",
                                 "on_demand",  "center",     "fill",   "top-left", ""};

constexpr const char* lengths[] = {"0", "1", "4", "511", "512"};
// Only as a pass list: anywhere else a conversion to text would join them
// for minutes, as it would in any script.
constexpr const char* passListLengths[] = {"511", "512", "2 ** 31 - 1", "2 ** 32 - 1"};

// The range includes both ends, hence the size less one. A used-up input picks the first entry.
template <typename Table>
const char* pick(FuzzedDataProvider& input, const Table& table) {
    return table[input.ConsumeIntegralInRange<std::size_t>(0, std::size(table) - 1)];
}

// Every byte outside plain letters and digits escaped, so any text stays
// one string literal.
std::string quoted(const std::string& text) {
    std::string result = "'";
    // Read as unsigned char, so byte 0xff prints as \xff; a negative char would widen to more hex
    // digits. For example, top-left becomes 'top\x2dleft'. Each escaped byte is one JavaScript
    // character, not part of a UTF-8 sequence.
    for (const unsigned char byte : text) {
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9')) {
            result += static_cast<char>(byte);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            result += escape;
        }
    }
    return result + "'";
}

} // namespace

std::string ScriptObjectSource::object(const std::string& firstMember) {
    ++depth;
    std::string result = "{" + firstMember;
    const int count = input.ConsumeIntegralInRange(0, depth < deepest ? mostMembers : 1);
    for (int index = 0; index < count; ++index) {
        // More than the opening brace means a member is already there, be it firstMember or one
        // from this loop, so a comma must come first.
        if (result.size() > 1) {
            result += ", ";
        }
        result += member();
    }
    --depth;
    return result + "}";
}

std::string ScriptObjectSource::member() {
    const std::string key = name();
    // The extra draw happens for this key alone; other keys go straight to the switch.
    if (key == "passes" && input.ConsumeBool()) {
        return key + ": new Array(" + pick(input, passListLengths) + ")";
    }
    // Two of the six outcomes are getters, one returning and one throwing an Error that carries
    // the key; the other four are plain members.
    switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return "get " + key + "() { return " + value() + "; }";
    case 1:
        return "get " + key + "() { throw new Error('" + key + "'); }";
    default:
        return key + ": " + value();
    }
}

std::string ScriptObjectSource::name() {
    return pick(input, names);
}

std::string ScriptObjectSource::value() {
    const bool nested = depth < deepest;
    // Cases 0 to 7 open no object() or array(), so they stay available at the deepest level; 8 to
    // 13 recurse and need room below the limit.
    switch (input.ConsumeIntegralInRange(0, nested ? 13 : 7)) {
    case 0:
        return number();
    case 1:
        return std::to_string(input.ConsumeIntegral<int32_t>());
    case 2:
        return text();
    case 3:
        return input.ConsumeBool() ? "true" : "false";
    case 4:
        return input.ConsumeBool() ? "null" : "undefined";
    // A symbol throws a TypeError when converted implicitly to a number or a string.
    case 5:
        return "Symbol()";
    case 6:
        return "{valueOf() { throw new Error('valueOf'); }, "
               "toString() { throw new Error('toString'); }}";
    case 7:
        return "new Array(" + std::string(pick(input, lengths)) + ")";
    case 8:
        return object();
    case 9:
        return array();
    // The traps throw on property reads and on listing keys, not when the proxy is made, so the
    // source itself still evaluates.
    case 10:
        return "new Proxy(" + object() +
               ", {get() { throw new Error('get'); }, ownKeys() { throw new Error('keys'); }})";
    // Any property access on a revoked proxy throws a TypeError, and so does Array.isArray. The
    // arrow function is there to revoke it and still yield it as one expression.
    case 11:
        return "(() => { const p = Proxy.revocable(" + array() +
               ", {}); p.revoke(); return p.proxy; })()";
    // The index may lie past the end, as array() gives 0 to 4 elements: index 3 on an empty array
    // makes its length 4, with holes before the throwing element.
    case 12:
        return "Object.defineProperty(" + array() + ", " +
               std::to_string(input.ConsumeIntegralInRange(0, 3)) +
               ", {get() { throw new Error('element'); }})";
    // With no traps the proxy forwards everything, and Array.isArray still accepts it.
    default:
        return "new Proxy(" + array() + ", {})";
    }
}

// Needs at least one text, since the upper bound is the size less one.
std::string ScriptObjectSource::oneOf(std::initializer_list<const char*> texts) {
    return quoted(texts.begin()[input.ConsumeIntegralInRange<std::size_t>(0, texts.size() - 1)]);
}

std::string ScriptObjectSource::number() {
    return pick(input, numbers);
}

std::string ScriptObjectSource::text() {
    if (input.ConsumeBool()) {
        return quoted(pick(input, words));
    }
    if (input.ConsumeBool()) {
        // The engine builds the string, so up to 5000 characters cost only a few bytes of source.
        return "'x'.repeat(" + std::to_string(input.ConsumeIntegralInRange(0, 5000)) + ")";
    }
    return quoted(input.ConsumeRandomLengthString(24));
}

std::string ScriptObjectSource::array() {
    ++depth;
    std::string result = "[";
    // The count ignores depth; the recursion still ends, because value() gives leaves once depth
    // reaches the limit.
    const int count = input.ConsumeIntegralInRange(0, 4);
    for (int index = 0; index < count; ++index) {
        result += (index > 0 ? ", " : "") + value();
    }
    --depth;
    return result + "]";
}
