#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Vorel {

// Reads up to `capacity` bytes into `into`: the count read, 0 at the end, a
// negative value on a read error.
using ChunkReader = std::function<int64_t(uint8_t* into, std::size_t capacity)>;

// Reads a stream to its end. The size hint only sizes the buffer, so a wrong
// hint costs time, never memory beyond what actually arrives. False on a read
// error, when more than `maxBytes` arrive or when memory runs out, and `out`
// is then empty. `out` keeps its capacity, so a reused buffer costs no allocation.
bool readToEnd(const ChunkReader& readSome, uint64_t sizeHint, uint64_t maxBytes,
               std::vector<uint8_t>& out);

} // namespace Vorel
