/*
 * Turns the layout values of scripts into plain structs that hold no script value, so they can be
 * applied later without the engine. Optional fields stay empty for keys that do not count as
 * given, and that emptiness is what later keeps a setter from being called. Unknown names mostly
 * fall back to a number instead of throwing. The batch reader follows its own rule, in which only
 * undefined means absent.
 */
#include "modules/ui/LayoutReaders.h"

#include "modules/ui/DescriptionKeys.h"
#include "modules/ui/NamedValues.h"
#include "modules/ui/OptionValues.h"
#include "modules/ui/SizeText.h"
#include "modules/ui/ValueReaders.h"

#include <initializer_list>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

// {x} or else {y} when present, otherwise the value itself.
float readGap(JSContext* ctx, const qjs::Value& gap) {
    // A zero x counts as not given, so {x: 0, y: 8} reads as 8.
    if (gap.isObject()) {
        for (const char* axis : {"x", "y"}) {
            if (const auto value = givenFloat(ctx, gap.get(), axis)) {
                return *value;
            }
        }
    }
    return toFloat(ctx, gap);
}

// A point property read when it is not undefined (null reads and throws).
std::optional<Point> definedPoint(JSContext* ctx, JSValueConst object, const char* key) {
    const qjs::Value value = optionProperty(ctx, object, key);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    return qjs::Convert<Point>::fromJs(ctx, value.get());
}

LayoutBatchEntry readBatchEntry(JSContext* ctx, JSValueConst entry) {
    LayoutBatchEntry read;
    // The temporary from optionProperty lives until the end of the full expression, so the handle
    // from get() stays valid during the conversion.
    read.element = qjs::Convert<int32_t>::fromJs(ctx, optionProperty(ctx, entry, "id").get());
    // Testing for undefined instead of truthiness matters here: false is a real request to disable
    // the element.
    if (const qjs::Value enabled = optionProperty(ctx, entry, "enabled"); !enabled.isUndefined()) {
        read.enabled = qjs::Convert<bool>::fromJs(ctx, enabled.get());
    }
    read.position = definedPoint(ctx, entry, "position");
    read.size = definedPoint(ctx, entry, "size");
    return read;
}

} // namespace

namespace Module::UserInterfaceInternal {

LayoutDescription readLayoutDescription(JSContext* ctx, JSValueConst value) {
    LayoutDescription description;
    // The empty description sets no field, so applying it makes no native call.
    if (!JS_IsObject(value)) {
        return description;
    }
    if (const auto type = givenText(ctx, value, "type")) {
        // An unknown name gives 0, which is still a set field and so applies "none"; a missing
        // type leaves the field empty and the element as it is.
        description.type = namedValue(*type, {{"row", 1}, {"column", 2}, {"grid", 3}}).value_or(0);
    }
    description.wrap = givenSwitch(ctx, value, "wrap");
    description.wrapLimit = givenInt(ctx, value, "wrapLimit");
    if (const auto gap = truthyProperty(ctx, value, "gap")) {
        description.gap = readGap(ctx, *gap);
    }
    // An object is truthy even when empty, so padding: {} sets all four edges to 0, while padding:
    // 0 leaves the padding unset.
    if (const auto padding = truthyProperty(ctx, value, "padding")) {
        description.padding = readEdges(ctx, padding->get());
    }
    description.justifyContent = givenNamed(ctx, value, "justifyContent", justifyNames);
    description.alignItems = givenNamed(ctx, value, "alignItems", alignNames);
    description.gridColumns = givenInt(ctx, value, "gridColumns");
    description.gridRows = givenInt(ctx, value, "gridRows");
    description.columnGap = givenFloat(ctx, value, "columnGap");
    description.rowGap = givenFloat(ctx, value, "rowGap");
    description.gridFlowByRow = givenSwitch(ctx, value, "gridFlowByRow");
    description.gridAlignItems = givenNamed(ctx, value, "gridAlignItems", alignNames);
    description.gridJustifyItems = givenNamed(ctx, value, "gridJustifyItems", justifyNames);
    return description;
}

std::array<float, 4> readEdges(JSContext* ctx, JSValueConst value) {
    std::array<float, 4> edges{};
    if (!JS_IsObject(value)) {
        return edges;
    }
    const char* const keys[] = {"t", "r", "b", "l"};
    // {t: 4, l: 2} gives 4, 0, 0, 2: the keys run in the order top, right, bottom, left that
    // LayoutDescription::padding expects.
    for (size_t edge = 0; edge < edges.size(); ++edge) {
        edges[edge] = givenFloat(ctx, value, keys[edge]).value_or(0.0f);
    }
    return edges;
}

ContentAlignment readContentAlignment(JSContext* ctx, JSValueConst value) {
    ContentAlignment alignment;
    // Any text chooses the fill mode, but only "fill" turns the flag on; another text turns it
    // off. Both alignments stay empty.
    if (JS_IsString(value)) {
        alignment.fillMode = true;
        alignment.fill = qjs::Convert<std::string>::fromJs(ctx, value) == "fill";
        return alignment;
    }
    if (!JS_IsObject(value)) {
        return alignment;
    }
    // Any other text is the start.
    const std::initializer_list<NamedValue> places{{"center", 1}, {"centre", 1}, {"end", 2}};
    // Each axis stands alone: {x: "end"} sets alignX to 2 and leaves alignY empty, which differs
    // from the 0 of an unknown text.
    if (const auto x = givenText(ctx, value, "x")) {
        alignment.alignX = namedValue(*x, places).value_or(0);
    }
    if (const auto y = givenText(ctx, value, "y")) {
        alignment.alignY = namedValue(*y, places).value_or(0);
    }
    return alignment;
}

// The number 0 is falsy and gives nothing, while the text "0" is truthy and goes through
// readSizeText. Only a text can make the axis automatic.
std::optional<AxisSize> readAxisSize(JSContext* ctx, JSValueConst object, const char* key) {
    const auto value = JS_IsObject(object) ? truthyProperty(ctx, object, key) : std::nullopt;
    if (!value) {
        return std::nullopt;
    }
    if (!value->isString()) {
        return AxisSize{toFloat(ctx, *value), false};
    }
    const SizeText text = readSizeText(toText(ctx, *value));
    return AxisSize{text.size, text.automatic};
}

// {x: "auto", y: 40} gives an automatic width and a fixed height of 40.
LayoutSize readLayoutSize(JSContext* ctx, JSValueConst value) {
    const AxisSize width = readAxisSize(ctx, value, "x").value_or(AxisSize{});
    const AxisSize height = readAxisSize(ctx, value, "y").value_or(AxisSize{});
    return {width.size, height.size, width.automatic, height.automatic};
}

std::vector<LayoutBatchEntry> readLayoutBatch(JSContext* ctx, JSValueConst value) {
    std::vector<LayoutBatchEntry> entries;
    if (JS_IsArray(ctx, value) <= 0) {
        return entries;
    }
    // The length is read once, before any getter of an entry runs, so entries a getter appends are
    // not visited.
    const auto count = static_cast<uint32_t>(
        qjs::Convert<int32_t>::fromJs(ctx, optionProperty(ctx, value, "length").get()));
    for (uint32_t index = 0; index < count; ++index) {
        const qjs::Value entry = qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, value, index));
        // A failing entry throws out of the whole read, so the caller never gets a partly read
        // batch.
        entries.push_back(readBatchEntry(ctx, entry.get()));
    }
    return entries;
}

} // namespace Module::UserInterfaceInternal
