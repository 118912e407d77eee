#include "CSoundFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ansi_file.h>

namespace {

// The reader's memory budget: one block no larger than DirectSound's largest
// buffer (DSBSIZE_MAX bytes, 256 MB), which is all a sound can become. A file
// whose block would be larger (a "data" chunk, or an Ogg stream's decoded
// length plus its header) is refused before anything is allocated, as if the
// allocation had failed.
constexpr DWORD SOUND_BLOCK_BUDGET = DSBSIZE_MAX;

constexpr int OGG_HEADER_SIZE = 46;
// The largest "fmt " chunk part that fits the format field.
constexpr LONG FORMAT_FIELD_SIZE = sizeof(WAVEFORMATEX);
// The data block grows in steps of this size while it is read, so a "data"
// chunk that claims more than the file holds never allocates beyond the file.
constexpr DWORD READ_STEP = 1u << 20;

void PutDword(BYTE* p, DWORD value) {
    p[0] = BYTE(value);
    p[1] = BYTE(value >> 8);
    p[2] = BYTE(value >> 16);
    p[3] = BYTE(value >> 24);
}

}  // namespace

CSoundFile::CSoundFile()
    : m_hmmio(nullptr), m_dwSize(0), m_pData(nullptr), m_nHeaderSize(0), m_nPCMSize(0), m_nWordSize(0),
      m_dwSampleSize(0) {
    std::memset(&m_wfx, 0, sizeof(m_wfx));
    std::memset(&m_ckRiff, 0, sizeof(m_ckRiff));
    std::memset(&m_ck, 0, sizeof(m_ck));
    std::memset(&m_Vorbis, 0, sizeof(m_Vorbis));
}

CSoundFile::~CSoundFile() {
    std::free(m_pData);
    CloseWave();
}

void CSoundFile::CloseWave() {
    if (m_hmmio) {
        mmioClose(m_hmmio, 0);
        m_hmmio = nullptr;
    }
}

bool CSoundFile::WaveOpen(const char* fileName) {
    m_hmmio = mmioOpenA(const_cast<char*>(fileName), nullptr, MMIO_READ);
    if (!m_hmmio) return false;

    m_ckRiff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(m_hmmio, &m_ckRiff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
        CloseWave();
        return false;
    }
    m_ck.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(m_hmmio, &m_ck, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        CloseWave();
        return false;
    }
    // Never past the 18-byte field: a longer chunk (WAVE_FORMAT_EXTENSIBLE)
    // gives its first 18 bytes; the ascent below skips the rest.
    LONG formatBytes = LONG(std::min<DWORD>(m_ck.cksize, FORMAT_FIELD_SIZE));
    if (mmioRead(m_hmmio, reinterpret_cast<char*>(&m_wfx), formatBytes) != formatBytes) {
        CloseWave();
        return false;
    }
    mmioAscend(m_hmmio, &m_ck, 0);

    m_ck.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(m_hmmio, &m_ck, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        CloseWave();
        return false;
    }
    m_dwSize = m_ck.cksize;
    m_dwSampleSize = m_dwSize;
    return true;
}

bool CSoundFile::WaveRead() {
    if (!ReadDataChunk()) {
        std::free(m_pData);
        m_pData = nullptr;
        CloseWave();
        return false;
    }
    return true;
}

// Reads size bytes, growing the block only as far as the file delivers.
bool CSoundFile::ReadDataChunk() {
    if (m_dwSize > SOUND_BLOCK_BUDGET) return false;
    DWORD capacity = std::max<DWORD>(1, std::min(m_dwSize, READ_STEP));
    m_pData = static_cast<BYTE*>(std::malloc(capacity));
    if (!m_pData) return false;
    DWORD got = 0;
    while (got < m_dwSize) {
        if (got == capacity) {
            capacity = m_dwSize - capacity > capacity ? capacity * 2 : m_dwSize;
            BYTE* grown = static_cast<BYTE*>(std::realloc(m_pData, capacity));
            if (!grown) return false;
            m_pData = grown;
        }
        LONG want = LONG(std::min(capacity - got, READ_STEP));
        LONG n = mmioRead(m_hmmio, reinterpret_cast<char*>(m_pData + got), want);
        if (n <= 0) return false;
        got += DWORD(n);
    }
    return true;
}

bool CSoundFile::OggOpen(const char* fileName) {
    // The C run-time opens names in code page 932, as every file of the program.
    FILE* file = OpenFileAnsi(fileName, "rb");
    if (!file) return false;
    if (ov_open(file, &m_Vorbis, nullptr, 0) < 0) {
        std::fclose(file);
        return false;
    }
    vorbis_info* info = ov_info(&m_Vorbis, -1);

    m_nHeaderSize = OGG_HEADER_SIZE;
    m_nWordSize = 2;
    double pcmBytes = std::ceil(ov_time_total(&m_Vorbis, -1) * double(info->channels * info->rate) * m_nWordSize);
    // A length vorbisfile cannot tell (negative) or that does not fit the
    // block's 32-bit sizes would make a bogus allocation: refuse the file.
    if (!(pcmBytes >= 0 && pcmBytes <= double(INT_MAX - OGG_HEADER_SIZE))) {
        ov_clear(&m_Vorbis);
        return false;
    }
    m_nPCMSize = int(pcmBytes);
    m_dwSize = DWORD(m_nHeaderSize + m_nPCMSize);

    m_wfx.wFormatTag = WAVE_FORMAT_PCM;
    m_wfx.nChannels = WORD(info->channels);
    m_wfx.nSamplesPerSec = DWORD(info->rate);
    m_wfx.nAvgBytesPerSec = DWORD(info->rate * info->channels * m_nWordSize);
    m_wfx.nBlockAlign = WORD(info->channels * m_nWordSize);
    m_wfx.wBitsPerSample = WORD(m_nWordSize * 8);
    m_wfx.cbSize = 18;
    return true;
}

bool CSoundFile::OggRead() {
    // Cleared, so bytes past the decoded samples (rounding) hold silence.
    m_pData = m_dwSize <= SOUND_BLOCK_BUDGET ? static_cast<BYTE*>(std::calloc(m_dwSize, 1)) : nullptr;
    if (!m_pData) {
        ov_clear(&m_Vorbis);
        return false;
    }
    int decoded = 0;
    int bitstream = 0;
    while (true) {
        long n = ov_read(&m_Vorbis, reinterpret_cast<char*>(m_pData + m_nHeaderSize + decoded),
                         m_nPCMSize - decoded, 0, 2, 1, &bitstream);
        if (n == 0) break;
        if (n < 0) {
            std::free(m_pData);
            m_pData = nullptr;
            ov_clear(&m_Vorbis);
            return false;
        }
        decoded += int(n);
    }
    WriteOggHeader(decoded);
    m_dwSampleSize = DWORD(decoded);
    ov_clear(&m_Vorbis);
    return true;
}

// The in-memory WAV image: RIFF header, 18-byte format, "data" and its size.
void CSoundFile::WriteOggHeader(int decoded) {
    std::memcpy(m_pData + 0, "RIFF", 4);
    PutDword(m_pData + 4, DWORD(OGG_HEADER_SIZE + decoded - 8));
    std::memcpy(m_pData + 8, "WAVE", 4);
    std::memcpy(m_pData + 12, "fmt ", 4);
    PutDword(m_pData + 16, 18);
    std::memcpy(m_pData + 20, &m_wfx, sizeof(m_wfx));
    std::memcpy(m_pData + 38, "data", 4);
    PutDword(m_pData + 42, DWORD(decoded));
}
