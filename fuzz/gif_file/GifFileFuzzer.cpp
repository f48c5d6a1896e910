// Any bytes read as a GIF file by its reader (see ImageReaderChecks.h).

#include "ImageReaderChecks.h"
#include "renderer/GifFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkImageReader<Vorel::GifFileReader>({data, size});
    return 0;
}
