// The Ogg Vorbis reader as the sound manager drives it: OggOpen, then OggRead
// after every successful open.
#include <cstdint>

#include "CSoundFile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* name = fuzz::InputAsFile(data, size, ".ogg");
    CSoundFile file;
    if (file.OggOpen(name) && file.OggRead()) {
        volatile BYTE last = file.GetData()[file.GetSize() - 1];
        (void)last;
    }
    return 0;
}
