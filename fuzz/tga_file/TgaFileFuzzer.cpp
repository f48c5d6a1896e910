// Any bytes read as a TGA file by its reader (see ImageReaderChecks.h).

#include "ImageReaderChecks.h"
#include "renderer/TgaFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkImageReader<Vorel::TgaFileReader>({data, size});
    return 0;
}
