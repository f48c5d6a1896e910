/*
 * Turns a script's mesh description into vertex and index vectors and checks the result.
 * applyGeometry empties both lists, then lets readVertices choose between the flat and the object
 * layout by looking at the first element, and reads the indices last. Indices are not compared
 * with the vertices while reading, so checkMeshGeometry has to run afterwards on the finished
 * geometry. An exception raised midway leaves the lists emptied or partly filled.
 */
#include "modules/ui/MeshGeometry.h"

#include "modules/ui/DescriptionValues.h"

#include <stdexcept>

namespace Module::UserInterfaceInternal {

namespace {

// As many vertices as a uint16_t index can address, 0 to 65535.
constexpr uint32_t maxMeshVertices = 65536;
// Sixteen per vertex: a closed triangle mesh needs six.
constexpr uint32_t maxMeshIndices = 16 * maxMeshVertices;
constexpr uint32_t flatVertexFloats = 9;

// The limits are spelled out in these texts, so they must change together with the constants.
constexpr const char* tooManyVertices = "mesh has more than 65536 vertices";
constexpr const char* tooManyIndices = "mesh has more than 1048576 indices";

// At the origin, opaque white, texture coordinates 0.
const TeskUiMeshVertex defaultVertex{0, 0, 0, 1, 1, 1, 1, 0, 0};

float elementNumber(JSContext* ctx, JSValueConst array, uint32_t index) {
    return toFloat(ctx, elementOf(ctx, array, index));
}

// An array-like value's elements 0..count-1 as floats, when its length is at
// least `least`; values without a length have none.
bool readFloats(JSContext* ctx, const qjs::Value& list, int32_t least, float* out, int32_t count) {
    const int32_t length = toInt32(ctx, property(ctx, list.get(), "length"));
    // A list that is too short leaves `out` as the caller preset it: a "uv" of [0.5] gives 0, 0.
    if (length < least) {
        return false;
    }
    for (int32_t index = 0; index < count; ++index) {
        out[index] = elementNumber(ctx, list.get(), static_cast<uint32_t>(index));
    }
    return true;
}

// A missing or falsy property gives 0 without being converted.
float truthyNumber(JSContext* ctx, JSValueConst object, const char* name) {
    const qjs::Value value = property(ctx, object, name);
    return isTruthy(ctx, value) ? toFloat(ctx, value) : 0.0f;
}

// A truthy "pos" wins over x, y and z even when it is too short to use: a "pos" of [5] puts the
// vertex at 0, 0, 0.
void readVertexPosition(JSContext* ctx, JSValueConst object, TeskUiMeshVertex& vertex) {
    const qjs::Value position = property(ctx, object, "pos");
    if (!isTruthy(ctx, position)) {
        vertex.x = truthyNumber(ctx, object, "x");
        vertex.y = truthyNumber(ctx, object, "y");
        vertex.z = truthyNumber(ctx, object, "z");
        return;
    }
    const int32_t length = toInt32(ctx, property(ctx, position.get(), "length"));
    float xyz[3]{};
    // Two elements are enough; z then stays 0.
    if (length >= 2) {
        readFloats(ctx, position, 2, xyz, length >= 3 ? 3 : 2);
    }
    vertex.x = xyz[0];
    vertex.y = xyz[1];
    vertex.z = xyz[2];
}

// Looks for "color", then "colour", then single channels. Whatever is not given stays 1, so a
// three-element colour is opaque.
void readVertexColour(JSContext* ctx, JSValueConst object, TeskUiMeshVertex& vertex) {
    qjs::Value colour = property(ctx, object, "color");
    if (!isTruthy(ctx, colour)) {
        colour = property(ctx, object, "colour");
    }
    float rgba[4]{1, 1, 1, 1};
    if (isTruthy(ctx, colour)) {
        const int32_t length = toInt32(ctx, property(ctx, colour.get(), "length"));
        if (length >= 3) {
            readFloats(ctx, colour, 3, rgba, length >= 4 ? 4 : 3);
        }
    } else {
        const char* names[] = {"r", "g", "b", "a"};
        for (int channel = 0; channel < 4; ++channel) {
            const qjs::Value value = property(ctx, object, names[channel]);
            // Tests for undefined, not truthiness, so that a channel of 0 counts: {r: 0} gives 0,
            // 1, 1, 1.
            if (!value.isUndefined()) {
                rgba[channel] = toFloat(ctx, value);
            }
        }
    }
    vertex.r = rgba[0];
    vertex.g = rgba[1];
    vertex.b = rgba[2];
    vertex.a = rgba[3];
}

void readVertexTexture(JSContext* ctx, JSValueConst object, TeskUiMeshVertex& vertex) {
    const qjs::Value uv = property(ctx, object, "uv");
    if (!isTruthy(ctx, uv)) {
        vertex.u = truthyNumber(ctx, object, "u");
        vertex.v = truthyNumber(ctx, object, "v");
        return;
    }
    float pair[2]{};
    readFloats(ctx, uv, 2, pair, 2);
    vertex.u = pair[0];
    vertex.v = pair[1];
}

TeskUiMeshVertex readVertexObject(JSContext* ctx, const qjs::Value& element) {
    TeskUiMeshVertex vertex = defaultVertex;
    // An element that is no object still yields a vertex, so the vertices after it keep the
    // positions that indices refer to.
    if (!element.isObject()) {
        return vertex;
    }
    readVertexPosition(ctx, element.get(), vertex);
    readVertexColour(ctx, element.get(), vertex);
    readVertexTexture(ctx, element.get(), vertex);
    return vertex;
}

void readFlatVertices(JSContext* ctx, const qjs::Value& list, uint32_t length,
                      std::vector<TeskUiMeshVertex>& out) {
    // Checked before any vertex is stored. It also keeps first + offset below the length in the
    // loop: 18 numbers give vertices starting at 0 and 9, while 20 leave a remainder of 2 and
    // raise the error.
    if (length % flatVertexFloats != 0) {
        JS_ThrowRangeError(ctx,
                           "vertex flat array length must be a multiple of 9 (x,y,z,r,g,b,a,u,v)");
        throw qjs::exception(ctx);
    }
    for (uint32_t first = 0; first < length; first += flatVertexFloats) {
        float values[flatVertexFloats];
        for (uint32_t offset = 0; offset < flatVertexFloats; ++offset) {
            values[offset] = elementNumber(ctx, list.get(), first + offset);
        }
        out.push_back({values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                       values[7], values[8]});
    }
}

void readVertices(JSContext* ctx, const qjs::Value& list, std::vector<TeskUiMeshVertex>& out) {
    if (!isArray(ctx, list)) {
        return;
    }
    // The layout is not known yet, so the bound is that of the longer, flat one: 9 * 65536 =
    // 589824.
    const uint32_t length =
        boundedLength(ctx, list.get(), flatVertexFloats * maxMeshVertices, tooManyVertices);
    // The first element decides for the whole list. An empty list takes the flat path, where
    // length 0 passes the check and adds nothing.
    if (!elementOf(ctx, list.get(), 0).isObject()) {
        readFlatVertices(ctx, list, length, out);
        return;
    }
    // A list of objects has one element per vertex, so it needs this tighter limit as well.
    if (length > maxMeshVertices) {
        throw std::out_of_range(tooManyVertices);
    }
    for (uint32_t index = 0; index < length; ++index) {
        out.push_back(readVertexObject(ctx, elementOf(ctx, list.get(), index)));
    }
}

void readIndices(JSContext* ctx, const qjs::Value& list, std::vector<uint16_t>& out) {
    if (!isArray(ctx, list)) {
        return;
    }
    const uint32_t length = boundedLength(ctx, list.get(), maxMeshIndices, tooManyIndices);
    out.reserve(length);
    for (uint32_t index = 0; index < length; ++index) {
        // 65537 becomes 1 and -1 becomes 65535; checkMeshGeometry sees only these wrapped values.
        out.push_back(static_cast<uint16_t>(toInt32(ctx, elementOf(ctx, list.get(), index))));
    }
}

} // namespace

bool applyGeometry(JSContext* ctx, MeshGeometry& geometry, JSValueConst description) {
    if (!isTruthy(ctx, qjs::Value::borrow(ctx, description))) {
        return false;
    }
    // Both lists are cleared before either is read, so a description without "indices" drops the
    // old ones instead of keeping them against new vertices.
    geometry.vertices.clear();
    geometry.indices.clear();
    const qjs::Value vertices = property(ctx, description, "vertex");
    if (isTruthy(ctx, vertices)) {
        readVertices(ctx, vertices, geometry.vertices);
    }
    const qjs::Value indices = property(ctx, description, "indices");
    if (isTruthy(ctx, indices)) {
        readIndices(ctx, indices, geometry.indices);
    }
    return true;
}

void checkMeshGeometry(const MeshGeometry& geometry) {
    // Exactly 65536 vertices pass. With no vertices at all, the first index throws, and geometry
    // with both lists empty passes.
    if (geometry.vertices.size() > maxMeshVertices) {
        throw std::out_of_range(tooManyVertices);
    }
    for (const uint16_t index : geometry.indices) {
        if (index >= geometry.vertices.size()) {
            throw std::out_of_range("mesh index out of range");
        }
    }
}

} // namespace Module::UserInterfaceInternal
