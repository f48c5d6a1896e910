/*
 * Passes layout settings that were already read from scripts on to the native UI. A description
 * makes calls only for the fields it sets, so the others keep their current value on the element.
 * A size is two native calls, and a batch goes through its entries using the same size function.
 */
#include "modules/ui/LayoutCalls.h"

#include "modules/ui/SettingCalls.h"

namespace Module::UserInterfaceInternal {

void applyLayoutDescription(uint32_t window, int32_t element, const LayoutDescription& layout) {
    const UiNativeCalls& calls = uiNative();
    callWhenSet(layout.type, window, element, &UiNativeCalls::setLayoutType);
    callWhenSet(layout.wrap, window, element, &UiNativeCalls::setLayoutWrap);
    callWhenSet(layout.wrapLimit, window, element, &UiNativeCalls::setLayoutWrapLimit);
    callWhenSet(layout.gap, window, element, &UiNativeCalls::setLayoutGap);
    // Padding has its own branch because its setter takes four separate edges. The names unpack
    // the array in the order readEdges fills it.
    if (layout.padding) {
        const auto& [top, right, bottom, left] = *layout.padding;
        calls.setLayoutPadding(window, element, top, right, bottom, left);
    }
    callWhenSet(layout.justifyContent, window, element, &UiNativeCalls::setLayoutJustify);
    callWhenSet(layout.alignItems, window, element, &UiNativeCalls::setLayoutAlign);
    callWhenSet(layout.gridColumns, window, element, &UiNativeCalls::setLayoutGridColumns);
    callWhenSet(layout.gridRows, window, element, &UiNativeCalls::setLayoutGridRows);
    callWhenSet(layout.columnGap, window, element, &UiNativeCalls::setLayoutGridColumnGap);
    callWhenSet(layout.rowGap, window, element, &UiNativeCalls::setLayoutGridRowGap);
    callWhenSet(layout.gridFlowByRow, window, element, &UiNativeCalls::setLayoutGridFlowByRow);
    callWhenSet(layout.gridAlignItems, window, element, &UiNativeCalls::setLayoutGridAlignItems);
    callWhenSet(layout.gridJustifyItems, window, element,
                &UiNativeCalls::setLayoutGridJustifyItems);
}

// Both results are stored before they are combined: calling inside the && would skip the auto
// flags whenever setting the size failed.
bool applyLayoutSize(uint32_t window, int32_t element, const LayoutSize& size) {
    const bool sized = uiNative().setLayoutSize(window, element, size.width, size.height) != 0;
    const bool flagged =
        uiNative().setLayoutAuto(window, element, size.widthAuto, size.heightAuto) != 0;
    return sized && flagged;
}

bool applyLayoutBatch(uint32_t window, const std::vector<LayoutBatchEntry>& entries) {
    const UiNativeCalls& calls = uiNative();
    // The &= below always evaluates its right side, unlike &&, so entries after a failed one are
    // still applied. If the second of three fails, the third is applied and the result is false;
    // an empty batch gives true.
    bool allApplied = true;
    for (const LayoutBatchEntry& entry : entries) {
        if (entry.enabled) {
            allApplied &= calls.setEnabled(window, entry.element, *entry.enabled) != 0;
        }
        if (entry.position) {
            const TeskUiPoint position{entry.position->x, entry.position->y};
            allApplied &= calls.setLayoutAbsolutePosition(window, entry.element, position) != 0;
        }
        // A batch size is always fixed: this also clears both auto flags of the element.
        if (entry.size) {
            allApplied &= applyLayoutSize(window, entry.element,
                                          LayoutSize{entry.size->x, entry.size->y, false, false});
        }
    }
    return allApplied;
}

} // namespace Module::UserInterfaceInternal
