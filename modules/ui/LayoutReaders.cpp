#include "modules/ui/LayoutReaders.h"

#include "modules/ui/NamedValues.h"
#include "modules/ui/OptionValues.h"
#include "modules/ui/SizeText.h"
#include "modules/ui/ValueReaders.h"

#include <initializer_list>
#include <string>

namespace {

using namespace Module::UserInterfaceInternal;

// The setting is made only for a known name, except where `otherwise` is given.
void readName(JSContext* ctx, JSValueConst object, const char* key,
              std::initializer_list<NamedValue> names, std::optional<int32_t>& setting,
              std::optional<int32_t> otherwise = std::nullopt) {
    if (const auto value = truthyObjectProperty(ctx, object, key)) {
        const auto number = namedValue(qjs::Convert<std::string>::fromJs(ctx, value->get()), names);
        setting = number ? number : otherwise;
    }
}

template <typename Number>
void readNumber(JSContext* ctx, JSValueConst object, const char* key,
                std::optional<Number>& setting) {
    if (const auto value = truthyObjectProperty(ctx, object, key)) {
        setting = qjs::Convert<Number>::fromJs(ctx, value->get());
    }
}

void readSwitch(JSContext* ctx, JSValueConst object, const char* key,
                std::optional<bool>& setting) {
    if (truthyObjectProperty(ctx, object, key)) {
        setting = true;
    }
}

// {x} or else {y} when truthy, otherwise the value itself.
float readGap(JSContext* ctx, const qjs::Value& gap) {
    for (const char* axis : {"x", "y"}) {
        if (const auto value = truthyObjectProperty(ctx, gap.get(), axis)) {
            return qjs::Convert<float>::fromJs(ctx, value->get());
        }
    }
    return qjs::Convert<float>::fromJs(ctx, gap.get());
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
    read.element = qjs::Convert<int32_t>::fromJs(ctx, optionProperty(ctx, entry, "id").get());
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
    readName(ctx, value, "type", {{"row", 1}, {"column", 2}, {"grid", 3}}, description.type, 0);
    readSwitch(ctx, value, "wrap", description.wrap);
    readNumber(ctx, value, "wrapLimit", description.wrapLimit);
    if (const auto gap = truthyObjectProperty(ctx, value, "gap")) {
        description.gap = readGap(ctx, *gap);
    }
    if (const auto padding = truthyObjectProperty(ctx, value, "padding")) {
        description.padding = readEdges(ctx, padding->get());
    }
    readName(ctx, value, "justifyContent", justifyNames, description.justifyContent);
    readName(ctx, value, "alignItems", alignNames, description.alignItems);
    readNumber(ctx, value, "gridColumns", description.gridColumns);
    readNumber(ctx, value, "gridRows", description.gridRows);
    readNumber(ctx, value, "columnGap", description.columnGap);
    readNumber(ctx, value, "rowGap", description.rowGap);
    readSwitch(ctx, value, "gridFlowByRow", description.gridFlowByRow);
    readName(ctx, value, "gridAlignItems", alignNames, description.gridAlignItems);
    readName(ctx, value, "gridJustifyItems", justifyNames, description.gridJustifyItems);
    return description;
}

std::array<float, 4> readEdges(JSContext* ctx, JSValueConst value) {
    std::array<float, 4> edges{};
    const char* const keys[] = {"t", "r", "b", "l"};
    for (size_t edge = 0; edge < edges.size(); ++edge) {
        if (const auto given = truthyObjectProperty(ctx, value, keys[edge])) {
            edges[edge] = qjs::Convert<float>::fromJs(ctx, given->get());
        }
    }
    return edges;
}

ContentAlignment readContentAlignment(JSContext* ctx, JSValueConst value) {
    ContentAlignment alignment;
    if (JS_IsString(value)) {
        alignment.fillMode = true;
        alignment.fill = qjs::Convert<std::string>::fromJs(ctx, value) == "fill";
        return alignment;
    }
    const std::initializer_list<NamedValue> places{{"center", 1}, {"centre", 1}, {"end", 2}};
    readName(ctx, value, "x", places, alignment.alignX, 0);
    readName(ctx, value, "y", places, alignment.alignY, 0);
    return alignment;
}

std::optional<AxisSize> readAxisSize(JSContext* ctx, JSValueConst object, const char* key) {
    const auto value = truthyObjectProperty(ctx, object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->isString()) {
        return AxisSize{qjs::Convert<float>::fromJs(ctx, value->get()), false};
    }
    const SizeText text = readSizeText(qjs::Convert<std::string>::fromJs(ctx, value->get()));
    return AxisSize{static_cast<float>(text.size), text.automatic};
}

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
    const auto count = static_cast<uint32_t>(
        qjs::Convert<int32_t>::fromJs(ctx, optionProperty(ctx, value, "length").get()));
    for (uint32_t index = 0; index < count; ++index) {
        const qjs::Value entry = qjs::Value::checked(ctx, JS_GetPropertyUint32(ctx, value, index));
        entries.push_back(readBatchEntry(ctx, entry.get()));
    }
    return entries;
}

} // namespace Module::UserInterfaceInternal
