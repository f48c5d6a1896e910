#pragma once

// The geometry of a mesh element as scripts give it: {vertex, indices}, the
// vertices as a flat list of numbers (nine per vertex) or as vertex objects.

#include "native/tesk_ui.h"
#include "scripting/qjs/Value.h"

#include <cstdint>
#include <vector>

namespace Module::UserInterfaceInternal {

struct MeshGeometry {
    std::vector<TeskUiMeshVertex> vertices;
    std::vector<uint16_t> indices;
};

// Reads `description` into `geometry` (emptied first); false, with the
// geometry untouched, when the description is falsy. Values are stored as
// given: indices keep their low 16 bits and are not checked here. A flat
// list whose length is no multiple of 9 raises a script RangeError; that and
// every failure of the engine throw qjs::exception with it pending. A list
// longer than a mesh may be ("mesh has more than 65536 vertices", "mesh has
// more than 1048576 indices") throws std::out_of_range before any of its
// elements is read.
bool applyGeometry(JSContext* ctx, MeshGeometry& geometry, JSValueConst description);

// Throws std::out_of_range ("mesh has more than 65536 vertices", "mesh index
// out of range") for geometry 16-bit indices cannot draw.
void checkMeshGeometry(const MeshGeometry& geometry);

} // namespace Module::UserInterfaceInternal
