/*
 * Reads a nested element description into a flat list of staged nodes, without creating any
 * element. The walk goes depth first: it appends a node, fills in its settings, handlers and
 * flags, then visits its child list, so a parent stands before its children and is named by index.
 * Keys that are not given mostly stay unset in the node instead of getting a default here. Limits
 * on depth and on child entries, along with a check for cycles, bound the walk, and any error
 * throws away the whole list.
 */
#include "modules/ui/ElementDescriptionReader.h"

#include "modules/ui/DescriptionKeys.h"
#include "modules/ui/InputKindNames.h"
#include "modules/ui/LayoutReaders.h"
#include "modules/ui/NamedValues.h"
#include "modules/ui/OptionReaders.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace Module::UserInterfaceInternal {

namespace {

// The order of the keys matches the positions in the array. One given key is enough to produce a
// placement, with the others at 0 for the start and 1 for the span: {gridRow: 2} gives {0, 2, 1,
// 1}. An explicit 0 does not count as given, so {gridColumn: 0} alone yields no placement.
std::optional<std::array<int32_t, 4>> readGridPlacement(JSContext* ctx, JSValueConst item) {
    const char* keys[] = {"gridColumn", "gridRow", "gridColumnSpan", "gridRowSpan"};
    std::optional<std::array<int32_t, 4>> placement;
    for (size_t part = 0; part < 4; ++part) {
        if (auto number = givenInt(ctx, item, keys[part])) {
            if (!placement) {
                placement = std::array<int32_t, 4>{0, 0, 1, 1};
            }
            (*placement)[part] = *number;
        }
    }
    return placement;
}

std::optional<Point> readSizePair(JSContext* ctx, JSValueConst item, const char* widthKey,
                                  const char* heightKey) {
    const std::optional<float> width = givenFloat(ctx, item, widthKey);
    const std::optional<float> height = givenFloat(ctx, item, heightKey);
    if (!width && !height) {
        return std::nullopt;
    }
    // One given side is enough, and the other becomes 0: minWidth 50 alone gives the pair 50, 0.
    return Point{width.value_or(0.0f), height.value_or(0.0f)};
}

void readItem(JSContext* ctx, JSValueConst value, ItemSettings& item) {
    if (auto margin = truthyProperty(ctx, value, "margin")) {
        item.margin = readEdges(ctx, margin->get());
    }
    // The "size" object and the separate "width" and "height" keys go to different fields, so both
    // can be set at once and nothing is decided between them here.
    if (auto size = truthyProperty(ctx, value, "size")) {
        item.sizeWidth = readAxisSize(ctx, size->get(), "x");
        item.sizeHeight = readAxisSize(ctx, size->get(), "y");
    }
    item.grow = givenFloat(ctx, value, "flexGrow");
    item.shrink = givenFloat(ctx, value, "flexShrink");
    item.order = givenInt(ctx, value, "order");
    item.absolutePosition = givenPoint(ctx, value, "position");
    item.absoluteBox = givenBox(ctx, value, "aabb");
    item.width = readAxisSize(ctx, value, "width");
    item.height = readAxisSize(ctx, value, "height");
    item.alignSelf = givenNamed(ctx, value, "alignSelf", alignNames);
    item.gridPlacement = readGridPlacement(ctx, value);
    item.minSize = readSizePair(ctx, value, "minWidth", "minHeight");
    item.maxSize = readSizePair(ctx, value, "maxWidth", "maxHeight");
}

// A string applies to both axes, so "left" also sets the vertical alignment to 0. An object is
// read per axis, and each axis takes only its own words: {x: "right"} sets x to 2 and leaves y
// unset, while {x: "top"} sets nothing. "fill" sets its own flag and leaves both alignments alone.
void readContentAlign(JSContext* ctx, const qjs::Value& value, ItemSettings& item) {
    if (value.isString()) {
        const std::string text = toText(ctx, value);
        if (text == "fill") {
            item.contentFill = true;
            return;
        }
        const auto both = namedValue(text, {{"start", 0},
                                            {"left", 0},
                                            {"top", 0},
                                            {"center", 1},
                                            {"centre", 1},
                                            {"middle", 1},
                                            {"end", 2},
                                            {"right", 2},
                                            {"bottom", 2}});
        if (both) {
            item.contentAlignX = both;
            item.contentAlignY = both;
        }
        return;
    }
    item.contentAlignX = givenNamed(ctx, value.get(), "x",
                                    {{"start", 0},
                                     {"left", 0},
                                     {"center", 1},
                                     {"centre", 1},
                                     {"middle", 1},
                                     {"end", 2},
                                     {"right", 2}});
    item.contentAlignY = givenNamed(ctx, value.get(), "y",
                                    {{"start", 0},
                                     {"top", 0},
                                     {"center", 1},
                                     {"centre", 1},
                                     {"middle", 1},
                                     {"end", 2},
                                     {"bottom", 2}});
}

// Present unless undefined or null; the value's truthiness is stored.
std::optional<bool> givenFlag(JSContext* ctx, JSValueConst object, const char* key) {
    if (auto value = definedProperty(ctx, object, key)) {
        return isTruthy(ctx, *value);
    }
    return std::nullopt;
}

void readFlags(JSContext* ctx, JSValueConst description, FlagSettings& flags) {
    flags.inheritAnimation = givenSwitch(ctx, description, "inheritAnimation");
    if (auto mode = givenText(ctx, description, "opacityMode")) {
        // Any other text selects 0, so an unknown mode is not reported. contentPositioning below
        // works the same way, with 1 for all texts but "raw".
        flags.opacityMode = *mode == "composite" ? 1 : 0;
    }
    // These two go through givenFlag so that an explicit false is stored, which givenSwitch would
    // drop.
    flags.clipToBounds = givenFlag(ctx, description, "clipToBounds");
    flags.clipToMask = givenFlag(ctx, description, "clipToMask");
    if (auto threshold = givenFloat(ctx, description, "clipMaskAlphaThreshold")) {
        // A given 1.5 is stored as 1 and -0.5 as 0, but a plain 0 is not truthy and leaves the
        // threshold unset.
        flags.clipMaskAlphaThreshold = std::clamp(*threshold, 0.0f, 1.0f);
    }
    if (auto positioning = givenText(ctx, description, "contentPositioning")) {
        flags.contentPositioning = *positioning == "raw" ? 0 : 1;
    }
}

void readHandlers(JSContext* ctx, JSValueConst description, StagedNode& node) {
    for (size_t kind = 0; kind < inputKindNames.size(); ++kind) {
        const std::string key = std::string("on") + inputKindNames.at(kind);
        // Uses definedProperty, not the truthy test, so that a value such as false or 0 reaches
        // the function check and is refused. Only undefined and null mean that there is no
        // handler.
        std::optional<qjs::Value> handler = definedProperty(ctx, description, key.c_str());
        if (!handler) {
            continue;
        }
        if (!handler->isFunction()) {
            throw std::invalid_argument(key + " must be a function");
        }
        // The slot is the kind's index in inputKindNames, which CreateElementChain later uses as
        // the handler kind.
        node.handlers.at(kind) = std::move(handler);
    }
}

// The number is written out in the text, so a change to maxDescriptionElements has to be repeated
// here.
constexpr const char* tooManyElements = "createElement: description has more than 100000 elements";

// Carries the state of one walk: the output list, the path of objects from the root, and the count
// of child entries. A root with children A and C, where A has a child B, is staged as root, A, B,
// C with parent indexes -1, 0, 1, 0.
class DescriptionWalk {
public:
    DescriptionWalk(JSContext* ctx, StagedList& staged)
        : ctx(ctx)
        , staged(staged) {}

    void read(const qjs::Value& description, int32_t parentIndex) {
        // The size of the path is the depth of this node, with the root at 0.
        if (ancestors.size() >= maxDescriptionDepth) {
            throw std::out_of_range("createElement: description is nested deeper than 256 levels");
        }
        // The node goes in before its keys are read, so that the recursion
        // keeps no node of its own on the stack; an error discards the list.
        const auto index = static_cast<int32_t>(staged.size());
        staged.emplace_back().parentIndex = parentIndex;
        // The reference from back() is used only while the node's own keys are read, which adds
        // nothing to the list. The recursion below grows the list, so it is given the index.
        readNode(description.get(), staged.back());
        if (auto children = truthyProperty(ctx, description.get(), "child")) {
            // Only objects on the current path are listed. An object used twice as a sibling is
            // therefore no cycle and is staged twice. The raw pointers stay valid because the
            // callers up the stack still hold these values.
            ancestors.push_back(JS_VALUE_GET_PTR(description.get()));
            readChildren(*children, index);
            ancestors.pop_back();
        }
    }

private:
    void readNode(JSValueConst description, StagedNode& node) {
        NodeSettings& settings = node.settings;
        settings.name = givenText(ctx, description, "id");
        if (auto layout = truthyProperty(ctx, description, "layout")) {
            settings.layout = readLayoutDescription(ctx, layout->get());
        }
        if (auto renderable = truthyProperty(ctx, description, "renderable")) {
            readRenderableDescription(ctx, renderable->get(), settings.renderable);
        } else {
            settings.renderable.none = true;
        }
        const qjs::Value inputOptions = property(ctx, description, "inputOptions");
        // Only undefined means absent here, as with "scroll" below; null or 0 goes on to the
        // parser.
        if (!inputOptions.isUndefined()) {
            node.inputOptions = parseInputOptions(ctx, inputOptions.get());
        }
        readHandlers(ctx, description, node);
        const qjs::Value scroll = property(ctx, description, "scroll");
        if (!scroll.isUndefined()) {
            node.scroll = parseScrollOptions(ctx, scroll.get());
        }
        readFlags(ctx, description, settings.flags);
        if (auto item = truthyProperty(ctx, description, "item")) {
            readItem(ctx, item->get(), settings.item);
        }
        if (auto contentAlign = truthyProperty(ctx, description, "contentAlign")) {
            readContentAlign(ctx, *contentAlign, settings.item);
        }
    }

    void readChildren(const qjs::Value& children, int32_t index) {
        // A "child" value that is not an array adds no children and raises no error.
        if (!isArray(ctx, children)) {
            return;
        }
        // Every entry of every list counts, whatever it holds, and a list is
        // counted before any entry is read: the walk stays within the
        // budget however sparse the lists are. With the root, the
        // descriptions can then never exceed it either.
        const uint32_t length = boundedLength(
            ctx, children.get(), static_cast<uint32_t>(maxDescriptionElements - 1 - entries),
            tooManyElements);
        entries += length;
        for (uint32_t position = 0; position < length; ++position) {
            const qjs::Value child = elementOf(ctx, children.get(), position);
            if (isDescription(child)) {
                if (std::find(ancestors.begin(), ancestors.end(), JS_VALUE_GET_PTR(child.get())) !=
                    ancestors.end()) {
                    throw std::invalid_argument("createElement: description is cyclic");
                }
                read(child, index);
            } else if (JS_IsNumber(child.get())) {
                // A number names an existing element. The node is looked up again by index,
                // because earlier children may have grown the list. Entries that are neither
                // numbers nor descriptions, such as strings, null or nested arrays, are skipped,
                // though they have used up budget.
                staged.at(static_cast<size_t>(index)).extraChildren.push_back(toInt32(ctx, child));
            }
        }
    }

    // Objects (functions included) but not arrays describe child elements.
    bool isDescription(const qjs::Value& child) const {
        return child.isObject() && !isArray(ctx, child);
    }

    JSContext* ctx;
    StagedList& staged;
    // The description objects above the one being read.
    std::vector<void*> ancestors;
    // Entries of the child lists counted so far.
    size_t entries = 0;
};

} // namespace

StagedList readElementDescription(JSContext* ctx, JSValueConst description) {
    // Said here rather than by the engine's first failed property read.
    if (JS_IsNull(description) || JS_IsUndefined(description)) {
        throw std::invalid_argument("createElement: description must be an object");
    }
    StagedList staged;
    // The parent index -1 marks the root, which always lands at index 0, so the returned list is
    // never empty.
    DescriptionWalk(ctx, staged).read(qjs::Value::borrow(ctx, description), -1);
    return staged;
}

} // namespace Module::UserInterfaceInternal
