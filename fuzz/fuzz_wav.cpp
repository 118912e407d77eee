// The WAV reader as the sound manager drives it (WaveOpen, WaveRead), then
// the RIFF services on their own: every chunk walked, LIST and RIFF chunks
// entered, with and without a parent.
#include <cstdint>

#include "CSoundFile.h"
#include "fuzz_support.h"

namespace {

void Walk(HMMIO file, const MMCKINFO* parent, int depth) {
    MMCKINFO chunk{};
    while (mmioDescend(file, &chunk, parent, 0) == MMSYSERR_NOERROR) {
        if (depth < 4 && (chunk.ckid == FOURCC_RIFF || chunk.ckid == FOURCC_LIST)) Walk(file, &chunk, depth + 1);
        char head[16];
        mmioRead(file, head, sizeof(head));
        if (mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* name = const_cast<char*>(fuzz::InputAsFile(data, size, ".wav"));
    {
        CSoundFile file;
        if (file.WaveOpen(name) && file.WaveRead()) {
            // The block is the whole "data" chunk: touch its last byte.
            volatile BYTE last = file.GetSize() ? file.GetData()[file.GetSize() - 1] : 0;
            (void)last;
        }
    }
    if (HMMIO file = mmioOpenA(name, nullptr, MMIO_READ)) {
        Walk(file, nullptr, 0);
        mmioClose(file, 0);
    }
    if (HMMIO file = mmioOpenA(name, nullptr, MMIO_READ)) {
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
            MMCKINFO list{};
            list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
            mmioDescend(file, &list, &riff, MMIO_FINDLIST);
        }
        mmioClose(file, 0);
    }
    return 0;
}
