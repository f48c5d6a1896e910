#pragma once

namespace Tesk {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. Run
// first thing: otherwise the first descriptor the process creates would take
// the place of standard input or output, and the console would read it or the
// log be written into it.
void openMissingStandardDescriptors();

} // namespace Tesk
