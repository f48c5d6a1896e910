// Any bytes read as a PNM file by its reader (see ImageReaderChecks.h).

#include "ImageReaderChecks.h"
#include "renderer/PnmFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkImageReader<Vorel::PnmFileReader>({data, size});
    return 0;
}
