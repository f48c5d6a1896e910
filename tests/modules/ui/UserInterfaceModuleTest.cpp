/*
 * Pins down the names that the two script modules export and the order they are declared in. One
 * registration call adds both modules to a runtime; the test then looks each module up in the
 * context and compares its export list with a written one, and afterwards imports both to show
 * that the declared names can really be linked. Registration has to come first, because the lookup
 * finds only modules the context already knows. What the exported functions do plays no part here.
 */
#include "modules/ui/UserInterfaceModule.h"

#include "modules/ModuleExports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds on the plain promise fixture and not on the one that registers and imports the modules in
// its constructor, so the test decides when registration happens and sees the modules before a
// script has imported them.
class UserInterfaceModuleTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    // Reads the export list from the module object itself, in the order that object reports,
    // without running a script.
    std::vector<std::string> exportOrder(const char* name) {
        const qjs::Module* module = runtime.context().findModule(name);
        // A module that was not registered gives an empty list, so the comparison fails with a
        // readable difference instead of the test dereferencing a null pointer.
        return module ? module->exportNames() : std::vector<std::string>{};
    }
};

TEST_F(UserInterfaceModuleTest, RegistersBothModulesWithTheirNamesInOrder) {
    // This single call has to provide 'Vorel/Input' as well; nothing else in the test registers
    // it.
    Module::UserInterface(runtime);
    // The full expected list, in order. A new, removed, renamed or moved export has to be changed
    // here at the same position. Where a name has two spellings, both are listed as exports of
    // their own with the British one directly before the American, as in setTextColour and
    // setTextColor; leaving out either would break scripts that import it by that name.
    const std::vector<std::string> userInterface{"createElement",
                                                 "applyLayoutBatch",
                                                 "attachRoot",
                                                 "attach",
                                                 "setElementId",
                                                 "getElementById",
                                                 "detach",
                                                 "setPosition",
                                                 "setOrigin",
                                                 "setScale",
                                                 "setRotation",
                                                 "setEnabled",
                                                 "destroyElement",
                                                 "setLayout",
                                                 "setInheritAnimation",
                                                 "setOpacityMode",
                                                 "setContentAlign",
                                                 "setContentPositioning",
                                                 "setClipToBounds",
                                                 "setClipToMask",
                                                 "setClipMaskAlphaThreshold",
                                                 "setScroll",
                                                 "stopScroll",
                                                 "scrollTo",
                                                 "getScrollOffset",
                                                 "setHitTarget",
                                                 "setOnPress",
                                                 "setOnActivate",
                                                 "setOnHover",
                                                 "setOnDrag",
                                                 "setOnScroll",
                                                 "setOnLongPress",
                                                 "setOnDoubleActivate",
                                                 "setOnTransform",
                                                 "setInputOptions",
                                                 "setMargin",
                                                 "setLayoutSize",
                                                 "setLayoutPosition",
                                                 "setLayoutAABB",
                                                 "setLayoutOrder",
                                                 "setGrow",
                                                 "setTexture",
                                                 "clearTexture",
                                                 "setShader",
                                                 "clearShader",
                                                 "setGeometry",
                                                 "setShaderParams",
                                                 "setElementShaderParams",
                                                 "setSpriteFrame",
                                                 "setPanelSlice",
                                                 "setTextString",
                                                 "setTextSize",
                                                 "setTextLetterSpacing",
                                                 "setTextLineSpacing",
                                                 "setTextColour",
                                                 "setTextColor",
                                                 "addColourArea",
                                                 "addColorArea",
                                                 "listColourAreas",
                                                 "listColorAreas",
                                                 "deleteColourArea",
                                                 "deleteColorArea",
                                                 "setTextFont",
                                                 "setTextJustify",
                                                 "setTextVerticalAlign",
                                                 "setTextLayoutMode",
                                                 "setTextMetricsBasis",
                                                 "setTextAabb",
                                                 "clearTextAabb",
                                                 "setCircleColour",
                                                 "setCircleColor",
                                                 "setPanelColour",
                                                 "setPanelColor",
                                                 "setBoxColour",
                                                 "setBoxColor",
                                                 "setCircleInset",
                                                 "setCircleStart",
                                                 "setCircleEnd",
                                                 "setCircleResolution",
                                                 "setCircleRect",
                                                 "getRenderable",
                                                 "getRenderableBounds",
                                                 "getRenderableSize",
                                                 "measureText",
                                                 "getTextCaretPosition",
                                                 "hitTestText",
                                                 "getElementFrame",
                                                 "setFontOptions",
                                                 "addAnimation",
                                                 "updateAnimation",
                                                 "startAnimation",
                                                 "stopAnimation",
                                                 "setAnimationTime",
                                                 "clearAnimationTime",
                                                 "onAnimationEnd"};
    // Vectors are equal only if they have the same length and equal elements at each position, so
    // this catches an extra or missing name as well as a swapped pair.
    EXPECT_EQ(exportOrder("Vorel/UserInterface"), userInterface);
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(exportOrder("Vorel/Input"), (std::vector<std::string>{"setHandlers", "setOptions"}));
    // Importable, each name once.
    EXPECT_EQ(Vorel::Testing::exportedNames(runtime, "Vorel/Input"), "setHandlers,setOptions");
    // The names were compared above, so here it is enough that the import goes through. Looking at
    // the declared list alone would not show a module that fails when it is linked or evaluated.
    EXPECT_NO_THROW(Vorel::Testing::exportedNames(runtime, "Vorel/UserInterface"));
}

} // namespace
