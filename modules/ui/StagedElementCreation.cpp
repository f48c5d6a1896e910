/*
 * Creates one native element and pushes its staged settings through the C calls. The steps that
 * can fail come first: creation, the element id and the renderable. Layout, flags and item
 * settings follow, and their results are not examined. Within the item, sizes come last and depend
 * on each other, because setting one axis needs the current value of the other.
 */
#include "modules/ui/StagedElementCreation.h"

#include "modules/ui/LayoutCalls.h"
#include "modules/ui/SettingCalls.h"

namespace Module::UserInterfaceInternal {

namespace {

constexpr const char* noLayoutWarning =
    "UI createElement: layout is 'none' and no item.size (or item.width/height) set; defaulting "
    "to fill-parent. Use size:{x:'auto',y:'auto'} to make this explicit.";

bool hasAnySize(const ItemSettings& item) {
    // Tests whether a setting is present, not its value: a width of 0 or "auto" counts as a size.
    return item.sizeWidth || item.sizeHeight || item.width || item.height;
}

// A parent without layout fills the element only when nothing else places it:
// its own box or place, or a size.
bool fillsItsParent(const NodeSettings& settings) {
    const ItemSettings& item = settings.item;
    // An unset layout type is treated as type 0, so a description without any layout can also lead
    // to the warning.
    return settings.layout.type.value_or(0) == 0 && !hasAnySize(item) && !item.absoluteBox &&
           !item.absolutePosition;
}

void applyFlags(uint32_t window, int32_t element, const FlagSettings& flags) {
    callWhenSet(flags.inheritAnimation, window, element, &UiNativeCalls::setInheritAnimation);
    callWhenSet(flags.opacityMode, window, element, &UiNativeCalls::setOpacityMode);
    callWhenSet(flags.clipToBounds, window, element, &UiNativeCalls::setClipToBounds);
    callWhenSet(flags.clipToMask, window, element, &UiNativeCalls::setClipToMask);
    callWhenSet(flags.clipMaskAlphaThreshold, window, element,
                &UiNativeCalls::setClipMaskAlphaThreshold);
    callWhenSet(flags.contentPositioning, window, element, &UiNativeCalls::setContentPositioning);
}

TeskUiPoint currentLayoutSize(uint32_t window, int32_t element) {
    // Zeroed first, so the size reads (0, 0) if the call writes nothing.
    TeskUiPoint size{};
    uiNative().getLayoutSize(window, element, &size);
    return size;
}

// The size calls replace one axis at a time and clear both auto flags, so
// the auto call comes after all of them.
void applySizes(uint32_t window, int32_t element, const ItemSettings& item) {
    const UiNativeCalls& c = uiNative();
    // The C call takes both axes, so the other one is read back and passed again. From (10, 20), a
    // width of 50 sends (50, 20); a height of 80 must then read the size afresh to send (50, 80).
    whenSet(item.width, [&](AxisSize width) {
        c.setLayoutSize(window, element, width.size, currentLayoutSize(window, element).y);
    });
    whenSet(item.height, [&](AxisSize height) {
        c.setLayoutSize(window, element, currentLayoutSize(window, element).x, height.size);
    });
    callWhenSet(item.alignSelf, window, element, &UiNativeCalls::setAlignSelf);
    whenSet(item.gridPlacement, [&](const std::array<int32_t, 4>& g) {
        c.setGridPlacement(window, element, g[0], g[1], g[2], g[3]);
    });
    whenSet(item.minSize, [&](Point v) { c.setLayoutMinSize(window, element, v.x, v.y); });
    whenSet(item.maxSize, [&](Point v) { c.setLayoutMaxSize(window, element, v.x, v.y); });
    whenSet(item.margin, [&](const std::array<float, 4>& m) {
        c.setMargin(window, element, m[0], m[1], m[2], m[3]);
    });
    // Runs after width and height, so a size given here wins on its axis, and an axis left out
    // keeps its current value. With width 50 and sizeHeight 30, the call sends the 50 read back
    // together with 30.
    if (item.sizeWidth || item.sizeHeight) {
        const TeskUiPoint current = currentLayoutSize(window, element);
        c.setLayoutSize(window, element, item.sizeWidth ? item.sizeWidth->size : current.x,
                        item.sizeHeight ? item.sizeHeight->size : current.y);
    }
    if (hasAnySize(item)) {
        // The flags must follow the same precedence as the sizes above. A sizeWidth of "auto" with
        // a height of 40 gives (true, false); an axis without any setting gives false.
        const std::optional<AxisSize>& x = item.sizeWidth ? item.sizeWidth : item.width;
        const std::optional<AxisSize>& y = item.sizeHeight ? item.sizeHeight : item.height;
        c.setLayoutAuto(window, element, x && x->automatic, y && y->automatic);
    }
}

void applyItem(uint32_t window, int32_t element, const ItemSettings& item) {
    const UiNativeCalls& c = uiNative();
    callWhenSet(item.grow, window, element, &UiNativeCalls::setGrow);
    callWhenSet(item.shrink, window, element, &UiNativeCalls::setShrink);
    callWhenSet(item.order, window, element, &UiNativeCalls::setLayoutOrder);
    callWhenSet(item.contentFill, window, element, &UiNativeCalls::setContentFill);
    callWhenSet(item.contentAlignX, window, element, &UiNativeCalls::setContentAlignX);
    callWhenSet(item.contentAlignY, window, element, &UiNativeCalls::setContentAlignY);
    whenSet(item.absolutePosition, [&](Point v) {
        c.setLayoutAbsolutePosition(window, element, TeskUiPoint{v.x, v.y});
    });
    // When both a position and a box are set, the box is applied second.
    callWhenSet(item.absoluteBox, window, element, &UiNativeCalls::setLayoutAbsoluteAabb);
    applySizes(window, element, item);
}

} // namespace

Vorel::AsyncResult createStagedElement(uint32_t window, const NodeSettings& settings,
                                       int32_t& createdId) {
    const UiNativeCalls& c = uiNative();
    uint32_t id = static_cast<uint32_t>(-1);
    // Reset before the first call that can fail, so -1 tells the caller that there is no element
    // to remove.
    createdId = -1;
    if (c.createElement(window, &id) == 0) {
        return Vorel::AsyncResult::failure("Invalid window for createElement");
    }
    const auto element = static_cast<int32_t>(id);
    // Stored before the remaining steps, because a refused id or renderable returns early and
    // leaves the element in existence.
    createdId = element;
    if (fillsItsParent(settings)) {
        // Only a warning: creation continues with the settings as given.
        c.logWarn(noLayoutWarning);
    }
    if (settings.name && c.setElementId(window, element, settings.name->c_str()) == 0) {
        return Vorel::AsyncResult::failure("Failed to set element id for createElement");
    }
    if (auto refused = applyRenderable(window, element, settings.renderable)) {
        return Vorel::AsyncResult::failure(*refused);
    }
    applyLayoutDescription(window, element, settings.layout);
    applyFlags(window, element, settings.flags);
    applyItem(window, element, settings.item);
    return Vorel::AsyncResult::success(element);
}

} // namespace Module::UserInterfaceInternal
