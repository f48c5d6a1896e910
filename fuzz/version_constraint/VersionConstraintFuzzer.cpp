// Version constraints as native modules state them. Besides not crashing, a
// constraint that parses must relate the version consistently: exactly one of
// ">=" and "<" holds, exactly one of "==" and "!=", and no operator means "==".

#include "FuzzCheck.h"
#include "app/VersionConstraint.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

// Adding a relation in front of such text could form another operator: ">" before "=1.2" reads as
// ">=1.2". Empty text gives false, so bare operators are still checked.
bool startsWithOperatorOrSpace(const std::string& text) {
    return !text.empty() && std::string("<>=! \t\n\v\f\r").find(text.front()) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const Tesk::VersionNumber version{input.ConsumeIntegralInRange(0, 20),
                                      input.ConsumeIntegralInRange(0, 20),
                                      input.ConsumeIntegralInRange(0, 20)};
    const std::string constraint = input.ConsumeRemainingBytesAsString();
    // Evaluated before the early return, so that constraints bringing their own operator or
    // leading space are still run for crashes.
    const bool plain = Tesk::satisfiesVersionConstraint(version, constraint);
    if (startsWithOperatorOrSpace(constraint)) {
        return 0;
    }
    auto holds = [&](const char* relation) {
        return Tesk::satisfiesVersionConstraint(version, relation + constraint);
    };
    const bool atLeast = holds(">=");
    const bool below = holds("<");
    const bool equal = holds("==");
    const bool unequal = holds("!=");
    fuzzCheck(!(atLeast && below), ">= and < exclude each other");
    fuzzCheck(!(equal && unequal), "== and != exclude each other");
    // Both sides are false when the constraint does not parse and true when it does; a mix would
    // mean that one operator accepts version text which another refuses.
    fuzzCheck((atLeast || below) == (equal || unequal), "a version parses for every operator");
    fuzzCheck(plain == equal, "no operator means ==");
    fuzzCheck(holds("=") == equal, "= means ==");
    fuzzCheck(!equal || (atLeast && holds("<=")), "== implies >= and <=");
    // For version 1.2.3 against "1.2.3", atLeast and equal both hold, so ">" must not.
    fuzzCheck(holds(">") == (atLeast && !equal), "> is >= without ==");
    return 0;
}
