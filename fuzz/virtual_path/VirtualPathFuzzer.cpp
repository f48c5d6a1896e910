// Virtual paths and archive member names, the two path rules of the asset
// store. A normalised path is a fixed point of its rule, holds none of the
// refused bytes or segments, and a destination joined with a member is a
// normalised virtual path again.

#include "FuzzCheck.h"
#include "assets/VirtualPath.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

// The added slashes give first, last and lone segments the same shape as inner ones: "a/.."
// becomes "/a/../" and matches "/../". Empty text becomes "//" and counts as refused.
bool holdsRefusedSegment(const std::string& path) {
    const std::string wrapped = "/" + path + "/";
    return wrapped.find("//") != std::string::npos || wrapped.find("/./") != std::string::npos ||
           wrapped.find("/../") != std::string::npos;
}

bool holdsForbiddenByte(const std::string& path) {
    return path.find_first_of("\\:") != std::string::npos;
}

// The caller takes an empty `normalised` as the sign of a refusal, so a refused path that left
// text there would go on to the join check.
void checkVirtualPath(const std::string& path, std::string& normalised) {
    if (!Vorel::normalizeVirtualPath(path, normalised)) {
        fuzzCheck(!Vorel::lookupKey(path), "a refused path has no lookup key");
        return;
    }
    fuzzCheck(normalised.front() == '/', "a virtual path is absolute");
    // The root is exempt because its empty remainder would wrap to "//". Other paths lose their
    // leading slash first, as wrapping adds it back: "/a" becomes "/a/", not "//a/".
    fuzzCheck(normalised == "/" || !holdsRefusedSegment(normalised.substr(1)),
              "a virtual path has no empty, . or .. segment");
    fuzzCheck(!holdsForbiddenByte(normalised), "a virtual path has no backslash or colon");
    std::string again;
    fuzzCheck(Vorel::normalizeVirtualPath(normalised, again) && again == normalised,
              "normalising a virtual path twice gives the same path");
    // An absent key compares unequal to any string, so this also demands that an accepted path has
    // a key.
    fuzzCheck(Vorel::lookupKey(path) == Vorel::foldAsciiCase(normalised),
              "the lookup key is the normalised path in lower case");
}

// Members are relative, so the whole text is searched: a leading slash left in "/a" would wrap to
// "//a/" and fail.
void checkMember(const std::string& member, std::string& normalised) {
    if (!Vorel::normalizeArchiveMember(member, normalised)) {
        return;
    }
    fuzzCheck(!normalised.empty() && !holdsRefusedSegment(normalised),
              "a member has no empty, . or .. segment");
    fuzzCheck(!holdsForbiddenByte(normalised), "a member has no backslash or colon");
    std::string again;
    fuzzCheck(Vorel::normalizeArchiveMember(normalised, again) && again == normalised,
              "normalising a member twice gives the same member");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // A backslash followed by another character ends this string, and a doubled one yields a
    // single backslash; what is left becomes the member.
    const std::string path = input.ConsumeRandomLengthString();
    const std::string member = input.ConsumeRemainingBytesAsString();
    std::string destination;
    std::string normalisedMember;
    checkVirtualPath(path, destination);
    checkMember(member, normalisedMember);
    if (!destination.empty() && !normalisedMember.empty()) {
        // The join must already be in normal form. For destination "/" and member "a" that means
        // "/a", since "//a" holds an empty segment.
        const std::string joined = Vorel::joinVirtualPath(destination, normalisedMember);
        std::string again;
        fuzzCheck(Vorel::normalizeVirtualPath(joined, again) && again == joined,
                  "a destination joined with a member is a normalised virtual path");
    }
    return 0;
}
