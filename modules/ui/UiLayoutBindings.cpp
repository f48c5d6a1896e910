/*
 * Lets scripts set how elements are laid out: margin, size, position, order, growth, content
 * alignment, whole layout descriptions and batches of entries. Script values are read into plain
 * structures during the call, and the returned work applies them later. Simple properties go
 * straight to the table from uiNative(), while sizes, descriptions and batches pass through the
 * apply functions of LayoutCalls.h. The item setters share one registration function; setLayout,
 * setContentAlign and applyLayoutBatch each have their own and must be registered separately.
 */
#include "modules/ui/LayoutCalls.h"
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiNativeCalls.h"
#include "native/UiRecords.h"

#include <array>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

void addItemFrameSetters(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setMargin",
        [](uint32_t window, int32_t element, const qjs::Value& margin) {
            // The array is copied into the work, which passes its four values on in the order
            // readEdges gave them.
            const std::array<float, 4> edges = readEdges(margin.context(), margin.get());
            return [=]() {
                return booleanResult(
                    uiNative().setMargin(window, element, edges[0], edges[1], edges[2], edges[3]));
            };
        });
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setLayoutSize",
        [](uint32_t window, int32_t element, const qjs::Value& given) {
            const LayoutSize size = readLayoutSize(given.context(), given.get());
            // The result of applyLayoutSize becomes the value of a successful call, so a false
            // from it is not a failure.
            return [=]() { return AsyncResult::success(applyLayoutSize(window, element, size)); };
        });
    addUiFunction<uint32_t, int32_t, Point>(
        runtime, module, "setLayoutPosition", [](uint32_t window, int32_t element, Point point) {
            return [=]() {
                return booleanResult(uiNative().setLayoutAbsolutePosition(
                    window, element, Vorel::UiRecords::toRecord(point)));
            };
        });
    addUiFunction<uint32_t, int32_t, AABB>(
        runtime, module, "setLayoutAABB", [](uint32_t window, int32_t element, AABB box) {
            // Built anew from the two corners, so the record depends on nothing else the given box
            // holds. The conversion happens during the call and the work copies the finished
            // record.
            const TeskUiAabb record = Vorel::UiRecords::toRecord(AABB(box.min, box.max));
            return [=]() {
                return booleanResult(uiNative().setLayoutAbsoluteAabb(window, element, record));
            };
        });
}

void addItemOrderSetters(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, int32_t>(
        runtime, module, "setLayoutOrder", [](uint32_t window, int32_t element, int32_t order) {
            return
                [=]() { return booleanResult(uiNative().setLayoutOrder(window, element, order)); };
        });
    addUiFunction<uint32_t, int32_t, float>(
        runtime, module, "setGrow", [](uint32_t window, int32_t element, float grow) {
            return [=]() { return booleanResult(uiNative().setGrow(window, element, grow)); };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

void addLayoutBatchBinding(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, qjs::Value>(
        runtime, module, "applyLayoutBatch", [](uint32_t window, const qjs::Value& given) {
            // Reads the whole batch before any of it is applied: an entry that makes the reader
            // throw stops the call with no element changed.
            auto entries = readLayoutBatch(given.context(), given.get());
            // Moved rather than copied, as a batch may be long. The work owns the entries until it
            // has run.
            return [window, entries = std::move(entries)]() {
                return AsyncResult::success(applyLayoutBatch(window, entries));
            };
        });
}

void addLayoutBinding(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setLayout",
        [](uint32_t window, int32_t element, const qjs::Value& given) {
            const LayoutDescription layout = readLayoutDescription(given.context(), given.get());
            return [=]() {
                // Nothing is taken back from this call, so setLayout reports true whatever the C
                // functions answered.
                applyLayoutDescription(window, element, layout);
                return AsyncResult::success(true);
            };
        });
}

void addContentAlignBinding(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setContentAlign",
        [](uint32_t window, int32_t element, const qjs::Value& given) {
            const ContentAlignment alignment = readContentAlignment(given.context(), given.get());
            return [=]() {
                // Fetched once, so that all the calls of this work go to the same table.
                const UiNativeCalls& calls = uiNative();
                // Fill excludes alignment: with fillMode set, alignX and alignY are ignored and
                // the result is that of the fill call.
                if (alignment.fillMode) {
                    return booleanResult(calls.setContentFill(window, element, alignment.fill));
                }
                // The axes are independent, and one that was not given keeps its present setting.
                // With neither given no C call is made and the result is still true.
                if (alignment.alignX) {
                    calls.setContentAlignX(window, element, *alignment.alignX);
                }
                if (alignment.alignY) {
                    calls.setContentAlignY(window, element, *alignment.alignY);
                }
                return AsyncResult::success(true);
            };
        });
}

void registerUiItemLayoutBindings(Scripting& runtime, qjs::Module& module) {
    addItemFrameSetters(runtime, module);
    addItemOrderSetters(runtime, module);
}

} // namespace Module::UserInterfaceInternal
