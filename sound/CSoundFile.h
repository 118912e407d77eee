// Reads one sound file into a wave format and one block of sample bytes:
// RIFF/WAVE through the multimedia file services, Ogg Vorbis through vorbisfile.
#pragma once

#include <vorbis/vorbisfile.h>

#include <dsound.h>
#include <mmsystem.h>
#include <windows.h>

class CSoundFile {
public:
    CSoundFile();
    ~CSoundFile();
    CSoundFile(const CSoundFile&) = delete;
    CSoundFile& operator=(const CSoundFile&) = delete;

    // Opens a WAV file and finds its "fmt " and "data" chunks.
    bool WaveOpen(const char* fileName);
    // Reads the whole "data" chunk into a new block.
    bool WaveRead();
    // Opens an Ogg Vorbis file, builds the 16-bit PCM format and fixes the sizes.
    bool OggOpen(const char* fileName);
    // Decodes the whole stream behind a 46-byte RIFF header; releases the decoder.
    bool OggRead();

    WAVEFORMATEX GetFormat() const { return m_wfx; }
    DWORD GetSize() const { return m_dwSize; }
    BYTE* GetData() const { return m_pData; }
    // The samples alone: for WAV the whole block, for Ogg Vorbis the decoded
    // bytes behind the header (the header is not sound and must not be played).
    BYTE* GetSampleData() const { return m_pData ? m_pData + m_nHeaderSize : nullptr; }
    DWORD GetSampleSize() const { return m_dwSampleSize; }

private:
    void CloseWave();
    bool ReadDataChunk();
    void WriteOggHeader(int decoded);

    WAVEFORMATEX m_wfx;
    HMMIO m_hmmio;
    MMCKINFO m_ckRiff;
    MMCKINFO m_ck;
    DWORD m_dwSize;
    BYTE* m_pData;
    OggVorbis_File m_Vorbis;
    int m_nHeaderSize;
    int m_nPCMSize;
    int m_nWordSize;
    DWORD m_dwSampleSize;
};
