#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "images/ImageModule.h"
#include "images/ScreenshotModule.h"
#include "modules/ModuleExports.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

namespace {

class ImageModulesTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
};

TEST_F(ImageModulesTest, RegistersImportableScreenshotAndImageModules) {
    Module::Screenshot(runtime, compositor);
    Module::Image(runtime, compositor, assets, registry);
    for (const char* name : {"Tesk/Screenshot", "Tesk/Image"}) {
        EXPECT_EQ(Vorel::Testing::exportedNames(runtime, name), "") << name;
    }
}

} // namespace
