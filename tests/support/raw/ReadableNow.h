#pragma once

namespace TeskTest {

// Whether a descriptor polls readable at this moment (no waiting).
bool readableNow(int descriptor);

} // namespace TeskTest
