#include "modules/ui/LayoutReaders.h"

#include "modules/ui/OptionValues.h"
#include "modules/ui/SizeText.h"
#include "modules/ui/ValueReaders.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

using namespace Module::UserInterfaceInternal;

struct NamedNumber {
    const char* name;
    int number;
};

const std::initializer_list<NamedNumber> layoutTypes{{"row", 1}, {"column", 2}, {"grid", 3}};
const std::initializer_list<NamedNumber> alignments{
    {"start", 0}, {"center", 1}, {"centre", 1}, {"end", 2}};
const std::initializer_list<NamedNumber> justifications{
    {"start", 0}, {"center", 1}, {"centre", 1}, {"end", 2}, {"space-between", 3}};

std::optional<int> numberNamed(const std::string& text, std::initializer_list<NamedNumber> names) {
    for (const NamedNumber& named : names) {
        if (text == named.name) {
            return named.number;
        }
    }
    return std::nullopt;
}

// The setting is made only for a known name, except where `otherwise` is given.
template <typename Setting>
void readName(JSContext* ctx, JSValueConst object, const char* key,
              std::initializer_list<NamedNumber> names, Setting& setting,
              std::optional<int> otherwise = std::nullopt) {
    if (const auto value = truthyProperty(ctx, object, key)) {
        const auto number =
            numberNamed(qjs::Convert<std::string>::fromJs(ctx, value->get()), names);
        setting = number ? number : otherwise;
    }
}

template <typename Number>
void readNumber(JSContext* ctx, JSValueConst object, const char* key,
                std::optional<Number>& setting) {
    if (const auto value = truthyProperty(ctx, object, key)) {
        setting = qjs::Convert<Number>::fromJs(ctx, value->get());
    }
}

void readSwitch(JSContext* ctx, JSValueConst object, const char* key,
                std::optional<bool>& setting) {
    if (truthyProperty(ctx, object, key)) {
        setting = true;
    }
}

// {x} or else {y} when truthy, otherwise the value itself.
float readGap(JSContext* ctx, const qjs::Value& gap) {
    for (const char* axis : {"x", "y"}) {
        if (const auto value = truthyProperty(ctx, gap.get(), axis)) {
            return qjs::Convert<float>::fromJs(ctx, value->get());
        }
    }
    return qjs::Convert<float>::fromJs(ctx, gap.get());
}

// One axis of a layout size: a number, or a size text.
void readSizeAxis(JSContext* ctx, JSValueConst object, const char* key, float& size,
                  bool& automatic) {
    const auto value = truthyProperty(ctx, object, key);
    if (!value) {
        return;
    }
    if (!value->isString()) {
        size = qjs::Convert<float>::fromJs(ctx, value->get());
        return;
    }
    const SizeText text = readSizeText(qjs::Convert<std::string>::fromJs(ctx, value->get()));
    size = static_cast<float>(text.size);
    automatic = text.automatic;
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
    readName(ctx, value, "type", layoutTypes, description.type, 0);
    readSwitch(ctx, value, "wrap", description.wrap);
    readNumber(ctx, value, "wrapLimit", description.wrapLimit);
    if (const auto gap = truthyProperty(ctx, value, "gap")) {
        description.gap = readGap(ctx, *gap);
    }
    if (const auto padding = truthyProperty(ctx, value, "padding")) {
        description.padding = readEdges(ctx, padding->get());
    }
    readName(ctx, value, "justifyContent", justifications, description.justifyContent);
    readName(ctx, value, "alignItems", alignments, description.alignItems);
    readNumber(ctx, value, "gridColumns", description.gridColumns);
    readNumber(ctx, value, "gridRows", description.gridRows);
    readNumber(ctx, value, "columnGap", description.columnGap);
    readNumber(ctx, value, "rowGap", description.rowGap);
    readSwitch(ctx, value, "gridFlowByRow", description.gridFlowByRow);
    readName(ctx, value, "gridAlignItems", alignments, description.gridAlignItems);
    readName(ctx, value, "gridJustifyItems", justifications, description.gridJustifyItems);
    return description;
}

std::array<float, 4> readEdges(JSContext* ctx, JSValueConst value) {
    std::array<float, 4> edges{};
    const char* const keys[] = {"t", "r", "b", "l"};
    for (size_t edge = 0; edge < edges.size(); ++edge) {
        if (const auto given = truthyProperty(ctx, value, keys[edge])) {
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
    const std::initializer_list<NamedNumber> places{{"center", 1}, {"centre", 1}, {"end", 2}};
    readName(ctx, value, "x", places, alignment.alignX, 0);
    readName(ctx, value, "y", places, alignment.alignY, 0);
    return alignment;
}

LayoutSize readLayoutSize(JSContext* ctx, JSValueConst value) {
    LayoutSize size;
    readSizeAxis(ctx, value, "x", size.width, size.widthAuto);
    readSizeAxis(ctx, value, "y", size.height, size.heightAuto);
    return size;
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
