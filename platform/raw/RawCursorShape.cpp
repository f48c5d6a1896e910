/*
 * Turns a cursor name into a mesh of plain coloured triangles, and into the transform that sets it
 * at the pointer. cursorKind() sorts the name first, and build() and hotspot() both switch on its
 * result, so a shape and its hotspot have to change together. build() appends to the model it is
 * given and does not clear it.
 */
#include "platform/raw/RawCursorShape.h"

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

namespace Tesk {

namespace {

enum class CursorKind { Arrow, Text, Hand, Crosshair, Resize, Wait };

using Colour = std::array<float, 4>;
constexpr Colour cursorWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour cursorBlack{0.0f, 0.0f, 0.0f, 1.0f};

// The test for "resize" matches part of a name, so "col-resize" is a Resize here though accepts()
// refuses it. A name that passes no test, "default" among them, becomes the arrow.
CursorKind cursorKind(const std::string& name) {
    if (name == "text" || name == "ibeam") {
        return CursorKind::Text;
    }
    if (name == "crosshair") {
        return CursorKind::Crosshair;
    }
    if (name.find("resize") != std::string::npos) {
        return CursorKind::Resize;
    }
    if (name == "wait" || name == "progress") {
        return CursorKind::Wait;
    }
    if (name == "hand" || name == "pointer") {
        return CursorKind::Hand;
    }
    return CursorKind::Arrow;
}

// Appends one triangle with its own three vertices, wound clockwise on the
// y-down screen: the renderer culls the other winding.
void triangle(vkr::Model& model, glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, const Colour& colour) {
    const glm::dvec2 ab = b - a;
    const glm::dvec2 ac = c - a;
    // A negative cross product means anticlockwise on a y-down screen. For (0,0), (0,25), (18,18)
    // it is 0 * 18 - 25 * 18 = -450, so b and c trade places.
    if (ab.x * ac.y - ab.y * ac.x < 0) {
        std::swap(b, c);
    }
    // Indices continue from the vertices already present, so shapes can be built up by repeated
    // calls. They are 16 bits wide; the largest shape here, the wait cursor, needs 72 vertices.
    const auto first = static_cast<std::uint16_t>(model.vertices.size());
    for (const glm::dvec2& corner : {a, b, c}) {
        model.vertices.push_back({static_cast<float>(corner.x), static_cast<float>(corner.y), 0.0f,
                                  colour[0], colour[1], colour[2], colour[3], 0.0f, 0.0f});
    }
    for (std::uint16_t i = 0; i < 3; ++i) {
        model.indices.push_back(static_cast<std::uint16_t>(first + i));
    }
}

// A white bar from a to b, 2w thick, with flat ends.
void line(vkr::Model& model, glm::dvec2 a, glm::dvec2 b, double w) {
    const glm::dvec2 d = b - a;
    // The offset is d turned a quarter and scaled to length w. From (7,0) to (7,24) with w 1 it is
    // (-1,0), so the bar covers x from 6 to 8. The ends must differ, since their distance is the
    // divisor.
    const glm::dvec2 o = glm::dvec2(-d.y, d.x) * w / std::hypot(d.x, d.y);
    triangle(model, a + o, a - o, b + o, cursorWhite);
    triangle(model, b + o, a - o, b - o, cursorWhite);
}

void doubleArrow(vkr::Model& model, glm::dvec2 p, glm::dvec2 q) {
    line(model, p, q, 2);
    triangle(model, p, p + glm::dvec2(6, 1), p + glm::dvec2(1, 6), cursorWhite);
    triangle(model, q, q + glm::dvec2(-6, -1), q + glm::dvec2(-1, -6), cursorWhite);
}

void buildResize(const std::string& name, vkr::Model& model) {
    if (name == "ns-resize") {
        doubleArrow(model, {12, 0}, {12, 24});
    } else if (name == "nwse-resize") {
        doubleArrow(model, {0, 0}, {24, 24});
    } else if (name == "nesw-resize") {
        doubleArrow(model, {24, 0}, {0, 24});
    } else {
        // Takes "ew-resize" and every resize name not matched above.
        doubleArrow(model, {0, 12}, {24, 12});
    }
}

void buildWait(vkr::Model& model) {
    const glm::dvec2 centre(12, 12);
    for (int i = 0; i < 12; ++i) {
        // Spokes stand 30 degrees apart; i = 3 gives 90 degrees, a bar from (12,19) down to
        // (12,23).
        const double angle = i * 2 * std::numbers::pi / 12;
        const glm::dvec2 u = i == 0 ? glm::dvec2(1, 0) : glm::dvec2(std::cos(angle), std::sin(angle));
        line(model, centre + 7.0 * u, centre + 11.0 * u, 1);
    }
}

void buildArrow(vkr::Model& model) {
    // The black triangle goes in first so that the smaller white one is drawn over it and leaves a
    // dark rim.
    triangle(model, {0, 0}, {0, 25}, {18, 18}, cursorBlack);
    triangle(model, {2, 4}, {2, 21}, {14, 17}, cursorWhite);
    line(model, {8, 17}, {13, 27}, 2);
}

} // namespace

bool RawCursorShape::accepts(const std::string& name) {
    // A name added to cursorKind() must be listed here as well to be accepted.
    static const std::set<std::string> names{
        "default",   "arrow",     "ibeam",     "text",        "hand",        "pointer", "crosshair",
        "ew-resize", "ns-resize", "nwse-resize", "nesw-resize", "wait",      "progress"};
    return names.contains(name);
}

void RawCursorShape::build(const std::string& name, vkr::Model& model) {
    switch (cursorKind(name)) {
    case CursorKind::Text:
        line(model, {7, 0}, {7, 24}, 1);
        line(model, {3, 0}, {11, 0}, 1);
        line(model, {3, 24}, {11, 24}, 1);
        return;
    case CursorKind::Crosshair:
        line(model, {12, 0}, {12, 24}, 1);
        line(model, {0, 12}, {24, 12}, 1);
        return;
    case CursorKind::Resize:
        buildResize(name, model);
        return;
    case CursorKind::Wait:
        buildWait(model);
        return;
    case CursorKind::Hand:
        line(model, {8, 4}, {8, 19}, 3);
        // These two triangles share the edge from (3,13) to (17,25) and together fill one
        // four-sided palm.
        triangle(model, {3, 13}, {20, 11}, {17, 25}, cursorWhite);
        triangle(model, {3, 13}, {17, 25}, {8, 25}, cursorWhite);
        return;
    case CursorKind::Arrow:
        buildArrow(model);
        return;
    }
}

glm::vec2 RawCursorShape::hotspot(const std::string& name) {
    switch (cursorKind(name)) {
    case CursorKind::Text:
        return {7, 12};
    case CursorKind::Hand:
        return {8, 4};
    case CursorKind::Crosshair:
    case CursorKind::Resize:
    case CursorKind::Wait:
        return {12, 12};
    case CursorKind::Arrow:
        break;
    }
    return {0, 0};
}

glm::mat4 RawCursorShape::placement(const std::string& name, glm::vec2 pointer, glm::vec2 origin) {
    // With the pointer at (110,60), the origin at (100,50) and the text hotspot (7,12), the offset
    // is (3,-2), which puts the hotspot at (10,10), the pointer's place relative to the origin.
    const glm::vec2 offset = pointer - origin - hotspot(name);
    return glm::translate(glm::mat4(1.0f), glm::vec3(offset, 0.0f));
}

} // namespace Tesk
