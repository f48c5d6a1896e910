/*
 * Pins the exact version line, so changing any component breaks it.
 */
#include "app/Version.h"

#include <gtest/gtest.h>

TEST(Version, LineNamesApplicationEngineAndRevision) {
    EXPECT_EQ(Tesk::Version::versionLine(), "Tesk 0.7.1 (build 925, Vorel 0.5.1, git 5e2c9a41)");
}
