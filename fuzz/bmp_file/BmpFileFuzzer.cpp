// Any bytes read as a BMP file by its reader (see ImageReaderChecks.h).

#include "ImageReaderChecks.h"
#include "renderer/BmpFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkImageReader<Vorel::BmpFileReader>({data, size});
    return 0;
}
