#include "modules/ui/StagedElementCreation.h"

#include "modules/ui/UiNativeCalls.h"

namespace Module::UserInterfaceInternal {

namespace {

constexpr const char* noLayoutWarning =
    "UI createElement: layout is 'none' and no item.size (or item.width/height) set; defaulting "
    "to fill-parent. Use size:{x:'auto',y:'auto'} to make this explicit.";

bool hasAnySize(const ItemSettings& item) {
    return item.sizeWidth || item.sizeHeight || item.width || item.height;
}

// Calls `setter` with the setting when it is set; the result is not wanted.
template <typename Value, typename Apply>
void whenSet(const std::optional<Value>& setting, Apply apply) {
    if (setting) {
        apply(*setting);
    }
}

void applyLayout(uint32_t window, int32_t element, const LayoutSettings& layout) {
    const UiNativeCalls& c = uiNative();
    whenSet(layout.type, [&](int32_t v) { c.setLayoutType(window, element, v); });
    whenSet(layout.wrap, [&](bool v) { c.setLayoutWrap(window, element, v); });
    whenSet(layout.wrapLimit, [&](int32_t v) { c.setLayoutWrapLimit(window, element, v); });
    whenSet(layout.gap, [&](float v) { c.setLayoutGap(window, element, v); });
    whenSet(layout.padding, [&](const std::array<float, 4>& p) {
        c.setLayoutPadding(window, element, p[0], p[1], p[2], p[3]);
    });
    whenSet(layout.justifyContent, [&](int32_t v) { c.setLayoutJustify(window, element, v); });
    whenSet(layout.alignItems, [&](int32_t v) { c.setLayoutAlign(window, element, v); });
    whenSet(layout.gridColumns, [&](int32_t v) { c.setLayoutGridColumns(window, element, v); });
    whenSet(layout.gridRows, [&](int32_t v) { c.setLayoutGridRows(window, element, v); });
    whenSet(layout.columnGap, [&](float v) { c.setLayoutGridColumnGap(window, element, v); });
    whenSet(layout.rowGap, [&](float v) { c.setLayoutGridRowGap(window, element, v); });
    whenSet(layout.gridFlowByRow, [&](bool v) { c.setLayoutGridFlowByRow(window, element, v); });
    whenSet(layout.gridAlignItems,
            [&](int32_t v) { c.setLayoutGridAlignItems(window, element, v); });
    whenSet(layout.gridJustifyItems,
            [&](int32_t v) { c.setLayoutGridJustifyItems(window, element, v); });
}

void applyFlags(uint32_t window, int32_t element, const FlagSettings& flags) {
    const UiNativeCalls& c = uiNative();
    whenSet(flags.inheritAnimation, [&](bool v) { c.setInheritAnimation(window, element, v); });
    whenSet(flags.opacityMode, [&](int32_t v) { c.setOpacityMode(window, element, v); });
    whenSet(flags.clipToBounds, [&](bool v) { c.setClipToBounds(window, element, v); });
    whenSet(flags.clipToMask, [&](bool v) { c.setClipToMask(window, element, v); });
    whenSet(flags.clipMaskAlphaThreshold,
            [&](float v) { c.setClipMaskAlphaThreshold(window, element, v); });
    whenSet(flags.contentPositioning,
            [&](int32_t v) { c.setContentPositioning(window, element, v); });
}

TeskUiPoint currentLayoutSize(uint32_t window, int32_t element) {
    TeskUiPoint size{};
    uiNative().getLayoutSize(window, element, &size);
    return size;
}

// The size calls replace one axis at a time and clear both auto flags, so
// the auto call comes after all of them.
void applySizes(uint32_t window, int32_t element, const ItemSettings& item) {
    const UiNativeCalls& c = uiNative();
    whenSet(item.width, [&](AxisSize width) {
        c.setLayoutSize(window, element, width.size, currentLayoutSize(window, element).y);
    });
    whenSet(item.height, [&](AxisSize height) {
        c.setLayoutSize(window, element, currentLayoutSize(window, element).x, height.size);
    });
    whenSet(item.alignSelf, [&](int32_t v) { c.setAlignSelf(window, element, v); });
    whenSet(item.gridPlacement, [&](const std::array<int32_t, 4>& g) {
        c.setGridPlacement(window, element, g[0], g[1], g[2], g[3]);
    });
    whenSet(item.minSize, [&](Point v) { c.setLayoutMinSize(window, element, v.x, v.y); });
    whenSet(item.maxSize, [&](Point v) { c.setLayoutMaxSize(window, element, v.x, v.y); });
    whenSet(item.margin, [&](const std::array<float, 4>& m) {
        c.setMargin(window, element, m[0], m[1], m[2], m[3]);
    });
    if (item.sizeWidth || item.sizeHeight) {
        const TeskUiPoint current = currentLayoutSize(window, element);
        c.setLayoutSize(window, element, item.sizeWidth ? item.sizeWidth->size : current.x,
                        item.sizeHeight ? item.sizeHeight->size : current.y);
    }
    if (hasAnySize(item)) {
        const std::optional<AxisSize>& x = item.sizeWidth ? item.sizeWidth : item.width;
        const std::optional<AxisSize>& y = item.sizeHeight ? item.sizeHeight : item.height;
        c.setLayoutAuto(window, element, x && x->automatic, y && y->automatic);
    }
}

void applyItem(uint32_t window, int32_t element, const ItemSettings& item) {
    const UiNativeCalls& c = uiNative();
    whenSet(item.grow, [&](float v) { c.setGrow(window, element, v); });
    whenSet(item.shrink, [&](float v) { c.setShrink(window, element, v); });
    whenSet(item.order, [&](int32_t v) { c.setLayoutOrder(window, element, v); });
    whenSet(item.contentFill, [&](bool v) { c.setContentFill(window, element, v); });
    whenSet(item.contentAlignX, [&](int32_t v) { c.setContentAlignX(window, element, v); });
    whenSet(item.contentAlignY, [&](int32_t v) { c.setContentAlignY(window, element, v); });
    whenSet(item.absolutePosition, [&](Point v) {
        c.setLayoutAbsolutePosition(window, element, TeskUiPoint{v.x, v.y});
    });
    whenSet(item.absoluteBox,
            [&](const TeskUiAabb& v) { c.setLayoutAbsoluteAabb(window, element, v); });
    applySizes(window, element, item);
}

} // namespace

Vorel::AsyncResult createStagedElement(uint32_t window, const NodeSettings& settings,
                                       int32_t& createdId) {
    const UiNativeCalls& c = uiNative();
    uint32_t id = static_cast<uint32_t>(-1);
    createdId = -1;
    if (c.createElement(window, &id) == 0) {
        return Vorel::AsyncResult::failure("Invalid window for createElement");
    }
    const auto element = static_cast<int32_t>(id);
    createdId = element;
    if (settings.layout.type.value_or(0) == 0 && !hasAnySize(settings.item)) {
        c.logWarn(noLayoutWarning);
    }
    if (settings.name && c.setElementId(window, element, settings.name->c_str()) == 0) {
        return Vorel::AsyncResult::failure("Failed to set element id for createElement");
    }
    if (auto refused = applyRenderable(window, element, settings.renderable)) {
        return Vorel::AsyncResult::failure(*refused);
    }
    applyLayout(window, element, settings.layout);
    applyFlags(window, element, settings.flags);
    applyItem(window, element, settings.item);
    return Vorel::AsyncResult::success(element);
}

} // namespace Module::UserInterfaceInternal
