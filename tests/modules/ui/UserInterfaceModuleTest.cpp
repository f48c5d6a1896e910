#include "modules/ui/UserInterfaceModule.h"

#include "modules/ModuleExports.h"

#include <gtest/gtest.h>

namespace {

class UserInterfaceModuleTest : public Vorel::Testing::PromiseOutcomeFixture {};

TEST_F(UserInterfaceModuleTest, RegistersImportableUiAndInputModules) {
    Module::UserInterface(runtime);
    for (const char* name : {"Vorel/UserInterface", "Vorel/Input"}) {
        EXPECT_EQ(Vorel::Testing::exportedNames(runtime, name), "") << name;
    }
}

} // namespace
