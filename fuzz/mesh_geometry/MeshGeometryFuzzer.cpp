// Mesh geometry of every shape, long and sparse lists included, read as
// createElement's mesh reader and setGeometry read it. Both readings agree;
// what they accept has at most 65536 vertices and every index below the
// vertex count, and the mesh conversion of the C functions accepts exactly
// the geometry the check accepts. A list longer than a mesh may be is
// refused by its length, before any of its elements is read; only the
// readers' own errors and the script's exceptions escape, and reading the
// same geometry twice gives the same outcome.

#include "FuzzCheck.h"
#include "ScriptObjectSource.h"
#include "ScriptReaderRuntime.h"
#include "modules/ui/ElementDescriptionReader.h"
#include "modules/ui/MeshGeometry.h"
#include "native/UiRecords.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

constexpr const char* tooManyVertices = "mesh has more than 65536 vertices";
constexpr const char* tooManyIndices = "mesh has more than 1048576 indices";

// Long lists within the budgets, which may be filled, and lists beyond both
// budgets (the indices' is the larger), which are only ever sparse or
// unreadable: filling those would cost the engine seconds before the reader
// sees them. Fill values are cheap to read.
constexpr const char* fillableLengths[] = {"65536", "65537"};
constexpr const char* endlessLengths[] = {"1048577", "9 * 4e6", "2 ** 31 - 1", "2 ** 31",
                                          "2 ** 32 - 1"};
constexpr const char* fillValues[] = {"0", "1", "0.5", "null", "-1"};

template <size_t Count>
const char* choose(FuzzedDataProvider& input, const char* const (&table)[Count]) {
    return table[input.ConsumeIntegralInRange<size_t>(0, Count - 1)];
}

class GeometrySource {
public:
    GeometrySource(FuzzedDataProvider& input, ScriptObjectSource& values)
        : input(input)
        , values(values) {}

    // The geometry; `unreadable` tells whether it holds a list far longer
    // than a mesh whose every element throws when read.
    std::string geometry(bool& unreadable) {
        std::string text = "{";
        if (input.ConsumeBool()) {
            text += "vertex: " + list(&GeometrySource::vertexLists, unreadable) + ", ";
        }
        if (input.ConsumeBool()) {
            text += "indices: " + list(&GeometrySource::indexLists, unreadable) + ", ";
        }
        return text + "}";
    }

private:
    using Maker = std::string (GeometrySource::*)();

    std::string vertexLists() {
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return numbers(9 * input.ConsumeIntegralInRange(0, 4));
        case 1:
            return numbers(input.ConsumeIntegralInRange(0, 20));
        case 2: {
            std::string text = "[";
            const int count = input.ConsumeIntegralInRange(1, 5);
            for (int index = 0; index < count; ++index) {
                text += vertexObject() + ", ";
            }
            return text + "]";
        }
        default:
            return values.value();
        }
    }

    std::string indexLists() {
        if (input.ConsumeIntegralInRange(0, 7) == 0) {
            return values.value();
        }
        std::string text = "[";
        const int count = input.ConsumeIntegralInRange(0, 9);
        for (int index = 0; index < count; ++index) {
            text += (input.ConsumeBool() ? std::to_string(input.ConsumeIntegralInRange(-2, 6))
                                         : values.value()) +
                    ", ";
        }
        return text + "]";
    }

    std::string numbers(int count) {
        std::string text = "[";
        for (int index = 0; index < count; ++index) {
            text += (input.ConsumeIntegralInRange(0, 7) == 0 ? values.value()
                                                             : std::to_string(input.ConsumeIntegral<int8_t>())) +
                    ", ";
        }
        return text + "]";
    }

    std::string vertexObject() {
        static constexpr const char* keys[] = {"pos", "x", "y",  "z", "color", "colour", "r",
                                               "g",   "b", "a",  "uv", "u",    "v"};
        if (input.ConsumeIntegralInRange(0, 5) == 0) {
            return values.value();
        }
        std::string text = "{";
        const int members = input.ConsumeIntegralInRange(0, 4);
        for (int member = 0; member < members; ++member) {
            text += std::string(choose(input, keys)) + ": " + values.value() + ", ";
        }
        return text + "}";
    }

    // Mostly a short list; sometimes a long one: sparse, with a few
    // elements, filled within the budget, or (beyond it) unreadable.
    std::string list(Maker shortList, bool& unreadable) {
        if (input.ConsumeIntegralInRange(0, 15) != 0) {
            return (this->*shortList)();
        }
        const bool endless = input.ConsumeBool();
        const std::string length =
            endless ? choose(input, endlessLengths) : choose(input, fillableLengths);
        switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return "new Array(" + length + ")";
        case 1:
            return "Object.assign(new Array(" + length + "), {0: " + values.value() + ", 9: " +
                   values.value() + "})";
        default:
            if (!endless) {
                return "Array(" + length + ").fill(" + choose(input, fillValues) + ")";
            }
            unreadable = true;
            return "new Proxy(new Array(" + length +
                   "), {get: (list, key) => key === 'length' ? list.length"
                   " : (() => { throw new Error('element read'); })()})";
        }
    }

    FuzzedDataProvider& input;
    ScriptObjectSource& values;
};

bool isOwnError(const std::string& text) {
    return text == tooManyVertices || text == tooManyIndices || text == "mesh index out of range";
}

// What geometry the checks let through: at most 65536 vertices, indices
// inside, and converted unchanged by the C functions' conversion.
std::string accepted(const MeshGeometry& geometry) {
    fuzzCheck(geometry.vertices.size() <= Vorel::UiRecords::maxMeshVertices,
              "accepted geometry has at most 65536 vertices");
    for (const uint16_t index : geometry.indices) {
        fuzzCheck(index < geometry.vertices.size(), "every accepted index is below the vertex count");
    }
    const auto mesh = Vorel::UiRecords::toMesh(geometry.vertices.data(), geometry.vertices.size(),
                                               geometry.indices.data(), geometry.indices.size());
    fuzzCheck(mesh.has_value(), "the mesh conversion accepts what the check accepted");
    static_assert(sizeof(vkr::Vertex) == sizeof(TeskUiMeshVertex));
    fuzzCheck(mesh->vertices.size() == geometry.vertices.size() &&
                  (geometry.vertices.empty() ||
                   std::memcmp(mesh->vertices.data(), geometry.vertices.data(),
                               geometry.vertices.size() * sizeof(vkr::Vertex)) == 0) &&
                  mesh->indices == geometry.indices,
              "the mesh holds the geometry unchanged");
    std::string text = std::to_string(geometry.vertices.size()) + " vertices:";
    for (const TeskUiMeshVertex& vertex : geometry.vertices) {
        text.append(reinterpret_cast<const char*>(&vertex), sizeof vertex);
    }
    text += " indices:";
    for (const uint16_t index : geometry.indices) {
        text += std::to_string(index) + " ";
    }
    return text;
}

// The reading as setGeometry makes it; geometry the check refuses is
// refused by the mesh conversion too.
std::string setGeometryReading(JSContext* ctx, JSValueConst description) {
    MeshGeometry geometry;
    try {
        applyGeometry(ctx, geometry, description);
    } catch (const std::out_of_range& refusal) {
        fuzzCheck(isOwnError(refusal.what()), "only the reader's own errors escape");
        return std::string("error ") + refusal.what();
    }
    try {
        checkMeshGeometry(geometry);
    } catch (const std::out_of_range& refusal) {
        fuzzCheck(!Vorel::UiRecords::toMesh(geometry.vertices.data(), geometry.vertices.size(),
                                            geometry.indices.data(), geometry.indices.size()),
                  "the mesh conversion refuses what the check refused");
        return std::string("error ") + refusal.what();
    }
    return accepted(geometry);
}

// The reading as createElement makes it from a mesh element's description.
std::string createElementReading(JSContext* ctx, JSValueConst description) {
    try {
        const StagedList staged = readElementDescription(ctx, description);
        const auto* mesh = std::get_if<MeshSettings>(&staged.at(0).settings.renderable.kind);
        fuzzCheck(mesh != nullptr, "a mesh description stages a mesh");
        return accepted(mesh->geometry);
    } catch (const std::out_of_range& refusal) {
        fuzzCheck(isOwnError(refusal.what()), "only the reader's own errors escape");
        return std::string("error ") + refusal.what();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptReaderRuntime runtime;
    FuzzedDataProvider input(data, size);
    ScriptObjectSource values(input);
    GeometrySource source(input, values);
    bool unreadable = false;
    const std::string geometry = source.geometry(unreadable);
    const qjs::Value given = runtime.evaluate("[" + geometry + "]");
    const qjs::Value description = runtime.evaluate("{renderable: {type: 'mesh'}}");
    JSContext* ctx = runtime.ctx();
    const qjs::Value geometryValue(ctx, JS_GetPropertyUint32(ctx, given.get(), 0));
    qjs::Value renderable(ctx, JS_GetPropertyStr(ctx, description.get(), "renderable"));
    JS_SetPropertyStr(ctx, renderable.get(), "geometry", JS_DupValue(ctx, geometryValue.get()));

    const auto bySetGeometry = [&] { return setGeometryReading(ctx, geometryValue.get()); };
    const auto byCreateElement = [&] { return createElementReading(ctx, description.get()); };
    const std::string first = runtime.outcome(bySetGeometry);
    fuzzCheck(runtime.outcome(bySetGeometry) == first, "reading twice gives the same outcome");
    fuzzCheck(runtime.outcome(byCreateElement) == first,
              "createElement and setGeometry read geometry alike");
    fuzzCheck(!unreadable || first.find("element read") == std::string::npos,
              "a list longer than a mesh may hold is refused unread");
    return 0;
}
