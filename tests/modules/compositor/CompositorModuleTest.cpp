#include "modules/compositor/CompositorModule.h"

#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "modules/ModuleExports.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

namespace {

class CompositorModuleTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
};

TEST_F(CompositorModuleTest, RegistersAnImportableModule) {
    Module::Compositor(runtime, compositor, registry);
    EXPECT_EQ(Vorel::Testing::exportedNames(runtime, "Tesk/Compositor"), "");
}

} // namespace
