/*
 * Encodes planar float channels into an Ogg Vorbis file with libvorbisenc at VBR quality 0.6. The
 * three header packets are flushed onto pages of their own, then samples go in 1024-frame slices,
 * and each slice is drained from blocks to packets to pages as the encoder produces them. Append
 * mode opens with "ab" and uses a different stream serial, so the file becomes a chained stream.
 * The result is false if encoder setup fails, any page write is short, or fclose fails.
 */
#include "ogg_files.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

namespace oggtest {

namespace {

// Writes a page's header, then its body; a short write of either gives false.
bool WritePage(FILE* file, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, file) == size_t(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, file) == size_t(page.body_len);
}

}  // namespace

std::vector<float> Sine(double hz, int rate, int frames, double amplitude) {
    std::vector<float> s(frames);
    for (int i = 0; i < frames; ++i) s[i] = float(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return s;
}

bool WriteOgg(const std::string& path, const std::vector<std::vector<float>>& channels, int rate, bool append) {
    FILE* file = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (!file) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    // If setup fails, encoding is skipped, but the comment and info are still cleared and the file
    // is still closed, so in "wb" mode the file is left empty.
    bool ok = vorbis_encode_init_vbr(&info, long(channels.size()), rate, 0.6f) == 0;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    if (ok) {
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        // The appended link gets a serial different from a first link's, as each logical stream in
        // a chain needs its own.
        ogg_stream_init(&stream, append ? 0x5eed2 : 0x5eed1);
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &headerComment);
        ogg_stream_packetin(&stream, &headerCode);
        while (ogg_stream_flush(&stream, &page)) ok = ok && WritePage(file, page);

        // Pulls every ready block through analysis and the bitrate manager, and sends each packet
        // into the stream, writing any page that fills.
        auto drain = [&]() {
            while (vorbis_analysis_blockout(&dsp, &block) == 1) {
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                    ogg_stream_packetin(&stream, &packet);
                    while (ogg_stream_pageout(&stream, &page)) ok = ok && WritePage(file, page);
                }
            }
        };
        // The length of the first channel sets the frame count for every channel.
        const int frames = int(channels[0].size());
        // A 10000-frame input goes in as nine slices of 1024 and one of 784.
        for (int at = 0; at < frames; at += 1024) {
            int n = std::min(1024, frames - at);
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (size_t c = 0; c < channels.size(); ++c)
                for (int i = 0; i < n; ++i) buffer[c][i] = channels[c][at + i];
            vorbis_analysis_wrote(&dsp, n);
            drain();
        }
        // Writing zero frames marks end of stream, so the encoder releases its last blocks for the
        // final drain.
        vorbis_analysis_wrote(&dsp, 0);  // end of stream
        drain();
        while (ogg_stream_flush(&stream, &page)) ok = ok && WritePage(file, page);
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(file) == 0 && ok;
}

}  // namespace oggtest
