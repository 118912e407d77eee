// Writes RIFF/WAVE files chunk by chunk, so tests can make both canonical and
// odd files (chunk orders, extra chunks, odd sizes, wrong sizes, cut files).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace wavtest {

using Bytes = std::vector<uint8_t>;

inline void PutLe(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// One chunk: id, then the size (declared size defaults to the payload's), payload, pad byte.
inline Bytes Chunk(const char* id, const Bytes& payload, int64_t declaredSize = -1) {
    Bytes out(id, id + 4);
    PutLe(out, uint32_t(declaredSize < 0 ? payload.size() : uint64_t(declaredSize)), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() % 2) out.push_back(0);
    return out;
}

// A "fmt " payload of 16 bytes (PCMWAVEFORMAT), 18 (WAVEFORMATEX) or 40 (extensible).
inline Bytes Fmt(int tag, int channels, int rate, int bits, int size = 16) {
    Bytes f;
    PutLe(f, tag, 2);
    PutLe(f, channels, 2);
    PutLe(f, rate, 4);
    PutLe(f, rate * channels * bits / 8, 4);
    PutLe(f, channels * bits / 8, 2);
    PutLe(f, bits, 2);
    if (size >= 18) PutLe(f, size - 18, 2);
    if (size == 40) {
        PutLe(f, bits, 2);     // valid bits
        PutLe(f, 0x3, 4);      // channel mask
        PutLe(f, tag == 0xFFFE ? 1 : 3, 4);  // sub-format: PCM
        for (uint8_t b : {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) f.push_back(b);
    }
    return f;
}

// RIFF container around the chunks; form type "WAVE" unless given.
inline Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE", int64_t declaredSize = -1) {
    Bytes body(form, form + 4);
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body, declaredSize);
}

// 16-bit samples as bytes.
inline Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes out;
    for (int16_t s : samples) PutLe(out, uint16_t(s), 2);
    return out;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// A canonical 44-byte-header PCM file.
inline Bytes SimpleWav(int channels, int rate, int bits, const Bytes& data) {
    return Riff({Chunk("fmt ", Fmt(1, channels, rate, bits)), Chunk("data", data)});
}

}  // namespace wavtest
