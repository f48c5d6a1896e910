/*
 * Turns paths into one canonical spelling so that equal assets get equal keys. Both normalizers
 * refuse forbidden bytes first, then walk the segments and rebuild the path with single slashes;
 * lookupKey adds case folding on top. Refusal is reported by the return value, and the output may
 * then hold the segments met before the refused one.
 */
#include "assets/VirtualPath.h"

#include <string_view>

namespace Vorel {
namespace {

bool holdsForbiddenByte(std::string_view path) {
    return path.find_first_of("\\:") != std::string_view::npos;
}

bool isDotSegment(std::string_view segment) {
    return segment == "." || segment == "..";
}

// Calls `visit` for every non-empty segment; false when a dot segment is met.
template <typename Visit>
bool forEachSegment(std::string_view path, Visit&& visit) {
    std::size_t start = 0;
    // The bound is inclusive because a trailing slash leaves start at path.size(): "a/" gives "a",
    // then one empty segment, then ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        if (isDotSegment(segment)) {
            return false;
        }
        if (!segment.empty()) {
            visit(segment);
        }
        start = end + 1;
    }
    return true;
}

} // namespace

bool normalizeVirtualPath(const std::string& path, std::string& out) {
    if (path.empty() || path.front() != '/' || holdsForbiddenByte(path)) {
        return false;
    }
    out += '/';
    // The caller's text may precede the root slash, so separators depend on this mark, not on out
    // being empty: "/a//b" appended to "" grows as "/", "/a", "/a/b".
    const std::size_t rootEnd = out.size();
    return forEachSegment(std::string_view(path).substr(1), [&](std::string_view segment) {
        if (out.size() > rootEnd) {
            out += '/';
        }
        out += segment;
    });
}

bool normalizeArchiveMember(const std::string& member, std::string& out) {
    if (member.empty() || member.front() == '/' || holdsForbiddenByte(member)) {
        return false;
    }
    out.clear();
    const bool safe = forEachSegment(member, [&](std::string_view segment) {
        if (!out.empty()) {
            out += '/';
        }
        out += segment;
    });
    return safe && !out.empty();
}

std::string joinVirtualPath(const std::string& destination, const std::string& member) {
    // The root already ends in a slash; joining it as below would give "//member".
    if (destination == "/") {
        return "/" + member;
    }
    return destination + "/" + member;
}

std::string foldAsciiCase(std::string path) {
    for (char& byte : path) {
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte - 'A' + 'a');
        }
    }
    return path;
}

std::optional<std::string> lookupKey(const std::string& path) {
    std::string normalized;
    if (!normalizeVirtualPath(path, normalized)) {
        return std::nullopt;
    }
    // For example, "/Rom//Index.JS" becomes "/rom/index.js".
    return foldAsciiCase(std::move(normalized));
}

} // namespace Vorel
