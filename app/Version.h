#pragma once

#include <string>
#include <string_view>

namespace Tesk::Version {

inline constexpr std::string_view application = "0.7.1";
inline constexpr int applicationBuild = 925;

inline constexpr int engineMajor = 0;
inline constexpr int engineMinor = 5;
inline constexpr int enginePatch = 1;
inline constexpr std::string_view engine = "0.5.1";
inline constexpr int engineBuild = 875;

inline constexpr std::string_view gitRevision = "5e2c9a41";
inline constexpr bool gitDirty = false;
// Appended to the revision in the version line when the tree was modified.
inline constexpr std::string_view gitDirtySuffix = gitDirty ? "-dirty" : "";

// "Tesk 0.7.1 (build 925, Vorel 0.5.1, git 5e2c9a41)"
std::string versionLine();

} // namespace Tesk::Version
