#include "modules/ui/UserInterfaceModule.h"

#include "modules/ModuleExports.h"

#include <gtest/gtest.h>

namespace {

class UserInterfaceModuleTest : public Vorel::Testing::PromiseOutcomeFixture {};

TEST_F(UserInterfaceModuleTest, RegistersImportableUiAndInputModules) {
    Module::UserInterface(runtime);
    EXPECT_EQ(
        Vorel::Testing::exportedNames(runtime, "Vorel/UserInterface"),
        "attach,attachRoot,createElement,destroyElement,detach,getElementById,getScrollOffset,"
        "scrollTo,"
        "setClipMaskAlphaThreshold,setClipToBounds,setClipToMask,setContentPositioning,"
        "setElementId,setEnabled,setGeometry,setHitTarget,setInheritAnimation,setInputOptions,"
        "setOnActivate,setOnDoubleActivate,setOnDrag,setOnHover,setOnLongPress,setOnPress,"
        "setOnScroll,setOnTransform,setOpacityMode,setOrigin,setPosition,setRotation,"
        "setScale,setScroll,stopScroll");
    EXPECT_EQ(Vorel::Testing::exportedNames(runtime, "Vorel/Input"), "setHandlers,setOptions");
}

} // namespace
