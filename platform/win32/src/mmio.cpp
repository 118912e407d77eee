// RIFF file services over stdio: chunk search, reads and ascent.
#include <cstdio>
#include <cstring>
#include <limits>

#include "ansi_file.h"
#include "mmsystem.h"

struct MMIO_FILE {
    FILE* file;
};

namespace {

bool ReadExact(FILE* file, void* buffer, size_t count) { return std::fread(buffer, 1, count, file) == count; }

DWORD LoadDword(const unsigned char* p) {
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

// Where the chunk's data ends, its pad byte (odd sizes) included.
uint64_t ChunkEnd(const MMCKINFO& chunk) {
    return uint64_t(chunk.dwDataOffset) + chunk.cksize + (chunk.cksize & 1);
}

bool Matches(UINT flags, FOURCC id, FOURCC type, FOURCC wantId, FOURCC wantType) {
    if (flags & MMIO_FINDRIFF) return id == FOURCC_RIFF && type == wantType;
    if (flags & MMIO_FINDLIST) return id == FOURCC_LIST && type == wantType;
    if (flags & MMIO_FINDCHUNK) return id == wantId;
    return true;  // no search: descend into the next chunk
}

}  // namespace

HMMIO mmioOpenA(LPSTR fileName, LPMMIOINFO, DWORD flags) {
    // Only reading is offered.
    if (!fileName || (flags & (MMIO_WRITE | MMIO_READWRITE))) return nullptr;
    FILE* file = OpenFileAnsi(fileName, "rb");  // the name is in code page 932
    if (!file) return nullptr;
    return new MMIO_FILE{file};
}

MMRESULT mmioClose(HMMIO file, UINT) {
    if (!file) return MMIOERR_CANNOTCLOSE;
    int result = std::fclose(file->file);
    delete file;
    return result == 0 ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}

LONG mmioRead(HMMIO file, char* buffer, LONG count) {
    if (!file || !buffer || count < 0) return -1;
    size_t n = std::fread(buffer, 1, size_t(count), file->file);
    if (n < size_t(count) && std::ferror(file->file)) return -1;
    return LONG(n);
}

// Searches from the current position for the chunk that `flags` ask for,
// within the parent's data when a parent is given, and leaves the file at the
// start of its data (after the form type for RIFF and LIST chunks).
MMRESULT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags) {
    if (!file || !chunk) return MMIOERR_CANNOTREAD;
    const FOURCC wantId = chunk->ckid;
    const FOURCC wantType = chunk->fccType;
    const uint64_t limit = parent ? uint64_t(parent->dwDataOffset) + parent->cksize
                                  : std::numeric_limits<uint64_t>::max();
    while (true) {
        off_t at = ftello(file->file);
        if (at < 0) return MMIOERR_CANNOTSEEK;
        if (uint64_t(at) + 8 > limit) return MMIOERR_CHUNKNOTFOUND;
        unsigned char header[8];
        if (!ReadExact(file->file, header, 8)) return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO found{};
        found.ckid = LoadDword(header);
        found.cksize = LoadDword(header + 4);
        found.dwDataOffset = DWORD(at + 8);
        const bool isList = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
        if (isList) {
            unsigned char type[4];
            if (!ReadExact(file->file, type, 4)) return MMIOERR_CHUNKNOTFOUND;
            found.fccType = LoadDword(type);
        }
        if (Matches(flags, found.ckid, found.fccType, wantId, wantType)) {
            *chunk = found;
            return MMSYSERR_NOERROR;
        }
        uint64_t next = ChunkEnd(found);
        if (next > uint64_t(std::numeric_limits<off_t>::max()) ||
            fseeko(file->file, off_t(next), SEEK_SET) != 0)
            return MMIOERR_CHUNKNOTFOUND;
    }
}

// Moves to the end of the chunk, past its pad byte when its size is odd.
MMRESULT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT) {
    if (!file || !chunk) return MMIOERR_CANNOTSEEK;
    if (fseeko(file->file, off_t(ChunkEnd(*chunk)), SEEK_SET) != 0) return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}
