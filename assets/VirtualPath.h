#pragma once

#include <optional>
#include <string>

// Path rules of the asset store, shared by its implementation files only.
namespace Vorel {

// An absolute '/'-separated path without backslash, colon, "." or ".."
// segments; empty segments are dropped. Appends the result to `out`.
bool normalizeVirtualPath(const std::string& path, std::string& out);

// A relative member path (ZIP member or file below a mounted directory) under
// the same rules; replaces `out`.
bool normalizeArchiveMember(const std::string& member, std::string& out);

std::string joinVirtualPath(const std::string& destination, const std::string& member);

// Lookups ignore the case of ASCII letters only.
std::string foldAsciiCase(std::string path);

// The key under which a path is indexed; none when the path is refused.
std::optional<std::string> lookupKey(const std::string& path);

} // namespace Vorel
