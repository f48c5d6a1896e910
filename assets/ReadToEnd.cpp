#include "assets/ReadToEnd.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace Vorel {
namespace {

// A lying size hint must not reserve more than this up front.
constexpr uint64_t reserveLimit = uint64_t{32} << 20;
constexpr uint64_t largestChunk = uint64_t{4} << 20;
// Read size once the hint is reached: usually it only confirms the end, so it
// goes to a side buffer rather than growing the result.
constexpr std::size_t probeSize = 16 << 10;

// Reads into the result while it is smaller than the hint.
int64_t readHinted(const ChunkReader& readSome, uint64_t sizeHint, std::vector<uint8_t>& data) {
    const std::size_t received = data.size();
    const auto chunk = static_cast<std::size_t>(std::min(sizeHint - received, largestChunk));
    data.resize(received + chunk);
    const int64_t count = readSome(data.data() + received, chunk);
    data.resize(received + static_cast<std::size_t>(std::max<int64_t>(count, 0)));
    return count;
}

int64_t readBeyondHint(const ChunkReader& readSome, std::vector<uint8_t>& data) {
    uint8_t probe[probeSize];
    const int64_t count = readSome(probe, probeSize);
    if (count > 0) {
        data.insert(data.end(), probe, probe + count);
    }
    return count;
}

bool readChunks(const ChunkReader& readSome, uint64_t sizeHint, uint64_t maxBytes,
                std::vector<uint8_t>& data) {
    data.reserve(static_cast<std::size_t>(std::min(sizeHint, reserveLimit)));
    for (;;) {
        const int64_t count = data.size() < sizeHint ? readHinted(readSome, sizeHint, data)
                                                     : readBeyondHint(readSome, data);
        if (count <= 0) {
            return count == 0;
        }
        if (data.size() > maxBytes) {
            return false;
        }
    }
}

} // namespace

bool readToEnd(const ChunkReader& readSome, uint64_t sizeHint, uint64_t maxBytes,
               std::vector<uint8_t>& out) {
    out.clear();
    bool complete = false;
    try {
        complete = readChunks(readSome, sizeHint, maxBytes, out);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (!complete) {
        out.clear();
    }
    return complete;
}

} // namespace Vorel
