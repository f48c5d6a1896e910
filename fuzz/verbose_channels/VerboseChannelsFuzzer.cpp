// The --verbose channel list. A list that is refused leaves the mask as it
// was and says why; one that is accepted says nothing and sets the same mask
// when parsed again.

#include "FuzzCheck.h"
#include "app/Debug.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace {

using Vorel::Debug::Channel;

std::uint64_t enabledMask() {
    std::uint64_t mask = 0;
    for (std::uint64_t bit = 1; bit <= 32768; bit <<= 1) {
        if (Vorel::Debug::is_channel_enabled(static_cast<Channel>(bit))) {
            mask |= bit;
        }
    }
    return mask;
}

// A valid list of the canonical names of the bits in `mask`.
std::string listOf(std::uint16_t mask) {
    std::string names = Vorel::Debug::available_channels() + ",";
    std::string list;
    for (int bit = 0; bit < 16; ++bit) {
        const std::size_t end = names.find(',');
        if ((mask >> bit) & 1) {
            list += names.substr(0, end + 1);
        }
        names.erase(0, end + 1);
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const auto earlier = input.ConsumeIntegral<std::uint16_t>();
    std::string error;
    fuzzCheck(Vorel::Debug::configure_verbose(listOf(earlier), error) && error.empty(),
              "a list of canonical names is accepted");
    fuzzCheck(enabledMask() == earlier, "canonical names set their bits");

    const std::string value = input.ConsumeRemainingBytesAsString();
    error = "stale";
    if (!Vorel::Debug::configure_verbose(value, error)) {
        fuzzCheck(enabledMask() == earlier, "a refused list leaves the mask unchanged");
        fuzzCheck(error.starts_with("Unknown debug channel '"), "a refused list says why");
        return 0;
    }
    fuzzCheck(error.empty(), "an accepted list clears the error");
    const std::uint64_t accepted = enabledMask();
    fuzzCheck(Vorel::Debug::is_verbose() == (accepted != 0), "verbose means some channel is on");
    fuzzCheck(Vorel::Debug::configure_verbose(value, error) && enabledMask() == accepted,
              "parsing again sets the same mask");
    return 0;
}
