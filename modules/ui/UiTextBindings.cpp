/*
 * Binds the script functions that set the text, size, font, colours, spacing, alignment and bounds
 * of text elements. Arguments are converted and checked first, then a returned lambda with its own
 * copies makes the native call and reports the outcome, in most cases with notTextRenderable as
 * the failure text. Small helpers cover the repeated forms: a value passed on unchanged, or a name
 * looked up in a table of numbers. readColourOrThrow is defined here for the shape bindings as
 * well.
 */
#include "modules/ui/UiBindings.h"
#include "modules/ui/UiCallFrame.h"
#include "modules/ui/UiNativeCalls.h"
#include "native/UiRecords.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Module::UserInterfaceInternal;
using Vorel::Scripting;

// A checked text setter passing its converted value on unchanged.
template <typename Value, typename Setter>
void addTextSetter(Scripting& runtime, qjs::Module& module, const char* name,
                   SetterOf<Setter> setter) {
    // The setter is a member pointer into the table that uiNative() returns. It is resolved when
    // the work runs, not when the function is registered.
    addUiFunction<uint32_t, int32_t, Value>(
        runtime, module, name, [setter](uint32_t window, int32_t element, Value value) {
            return [=]() {
                return checkedResult((uiNative().*setter)(window, element, value), window,
                                     notTextRenderable);
            };
        });
}

// One row of a name table. `name` is not owned, so it must point to text that outlives the
// registered function; the callers in this file pass string literals.
struct TextSetting {
    const char* name;
    int32_t number;
};

// Exact names select their numbers; any other text gives 0.
void addNamedTextSetter(Scripting& runtime, qjs::Module& module, const char* name,
                        SetterOf<decltype(&tesk_ui_set_text_justify)> setter,
                        std::initializer_list<TextSetting> names) {
    addUiFunction<uint32_t, int32_t, std::string>(
        runtime, module, name,
        [setter, table = std::vector<TextSetting>(names)](uint32_t window, int32_t element,
                                                          const std::string& text) {
            // Zero is the result when no row matches, so the tables list only the other numbers.
            // For setTextJustify "right" gives 2, while "left" and "Right" both give 0, as the
            // comparison is exact.
            int32_t number = 0;
            for (const TextSetting& named : table) {
                // The loop runs through the whole table without stopping, so if a name were listed
                // twice the later row would win.
                number = text == named.name ? named.number : number;
            }
            return [=]() {
                return checkedResult((uiNative().*setter)(window, element, number), window,
                                     notTextRenderable);
            };
        });
}

// Font atlas sizes are bounded; a size the C layer cannot hold is refused here.
void addTextSizeSetter(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setTextSize",
        [](uint32_t window, int32_t element, const qjs::Value& given) {
            // Read as an int32_t before the range check, so the check sees a whole number: 0.5
            // becomes 0 and is refused, 12.9 becomes 12 and passes.
            const int32_t size = qjs::Convert<int32_t>::fromJs(given.context(), given.get());
            if (size < 1 || size > 1024) {
                throwRangeError(given.context(), "Text size must be from 1 to 1024 pixels");
            }
            return [=]() {
                // The cast cannot change the number, as the check above leaves only 1 to 1024.
                return checkedResult(
                    uiNative().setTextSize(window, element, static_cast<uint32_t>(size)), window,
                    notTextRenderable);
            };
        });
}

void addTextColourSetter(Scripting& runtime, qjs::Module& module) {
    // Both spellings share one implementation, and an invalid colour throws before any work is
    // made.
    addUiFunctionPair<uint32_t, int32_t, qjs::Value>(
        runtime, module, "setTextColour", "setTextColor",
        [](uint32_t window, int32_t element, const qjs::Value& given) {
            const TeskUiVec4 colour = readColourOrThrow(given.context(), given.get());
            return [=]() {
                return checkedResult(uiNative().setTextColour(window, element, colour), window,
                                     notTextRenderable);
            };
        });
}

void addTextBoxSetters(Scripting& runtime, qjs::Module& module) {
    // The script's box arrives as an AABB. Its conversion throws for a shape it does not know, so
    // the lambda sees a normalised box and only has to turn it into the C record.
    addUiFunction<uint32_t, int32_t, AABB>(
        runtime, module, "setTextAabb", [](uint32_t window, int32_t element, AABB box) {
            const TeskUiAabb record = Vorel::UiRecords::toRecord(box);
            return [=]() {
                return checkedResult(uiNative().setTextAabb(window, element, record), window,
                                     notTextRenderable);
            };
        });
    // The counterpart of setTextAabb. It is a function of its own because a missing or malformed
    // box is an error there, not a request to clear.
    addUiFunction<uint32_t, int32_t>(
        runtime, module, "clearTextAabb", [](uint32_t window, int32_t element) {
            return [=]() {
                return checkedResult(uiNative().clearTextAabb(window, element), window,
                                     notTextRenderable);
            };
        });
}

} // namespace

namespace Module::UserInterfaceInternal {

// Turns the true or false of readColour into a value or a RangeError. readColour writes `colour`
// only on success, so the throw is what keeps a zeroed colour from passing for one the script
// gave.
TeskUiVec4 readColourOrThrow(JSContext* ctx, JSValueConst value) {
    TeskUiVec4 colour{};
    if (!readColour(ctx, value, colour)) {
        throwRangeError(ctx, "Invalid colour value");
    }
    return colour;
}

void addTextBindings(Scripting& runtime, qjs::Module& module) {
    addUiFunction<uint32_t, int32_t, std::string>(
        runtime, module, "setTextString", [](uint32_t window, int32_t element, std::string text) {
            // The work owns its copy of the text, so the pointer from c_str() stays valid for the
            // length of the native call.
            return [=]() {
                return checkedResult(uiNative().setTextString(window, element, text.c_str()),
                                     window, notTextRenderable);
            };
        });
    addTextSizeSetter(runtime, module);
    addTextSetter<float, decltype(&tesk_ui_set_text_letter_spacing)>(
        runtime, module, "setTextLetterSpacing", &UiNativeCalls::setTextLetterSpacing);
    addTextSetter<float, decltype(&tesk_ui_set_text_line_spacing)>(
        runtime, module, "setTextLineSpacing", &UiNativeCalls::setTextLineSpacing);
    addTextColourSetter(runtime, module);
    addColourAreaBindings(runtime, module);
    addUiFunction<uint32_t, int32_t, std::string>(
        runtime, module, "setTextFont", [](uint32_t window, int32_t element, std::string font) {
            return [=]() {
                // Reports a plain boolean result, without the notTextRenderable text that the
                // neighbouring setters give on failure.
                return booleanResult(uiNative().setTextFont(window, element, font.c_str()));
            };
        });
    // Both spellings of the middle position map to 1. Names that are not listed, "left" among
    // them, select 0.
    addNamedTextSetter(runtime, module, "setTextJustify", &UiNativeCalls::setTextJustify,
                       {{"center", 1}, {"centre", 1}, {"right", 2}});
    addNamedTextSetter(runtime, module, "setTextVerticalAlign",
                       &UiNativeCalls::setTextVerticalAlign,
                       {{"center", 1}, {"centre", 1}, {"end", 2}});
    // Several spellings lead to the same mode: "wrap", "wordWrap" and "word-wrap" give 1, the
    // three justify forms give 2. A misspelt name is not refused but selects 0.
    addNamedTextSetter(runtime, module, "setTextLayoutMode", &UiNativeCalls::setTextLayoutMode,
                       {{"wrap", 1},
                        {"wordWrap", 1},
                        {"word-wrap", 1},
                        {"justify", 2},
                        {"justified", 2},
                        {"fully-justified", 2}});
    addNamedTextSetter(runtime, module, "setTextMetricsBasis", &UiNativeCalls::setTextMetricsBasis,
                       {{"ink", 1}});
    addTextBoxSetters(runtime, module);
}

} // namespace Module::UserInterfaceInternal
