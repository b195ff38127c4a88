/*
 * Synthesizes a short tone and encodes it into a complete Ogg Vorbis file in memory. Samples pass
 * through the Vorbis analysis as blocks, leave it as packets, and are gathered by the Ogg stream
 * into pages appended to the output. Each encoder state builds on earlier ones, so they are
 * cleared in reverse order of setup.
 */
#include "vorbis_probe.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>

namespace tunova::shell {

namespace {

void appendPage(QByteArray& out, const ogg_page& page) {
    // The page only points into the stream's own memory, so its bytes are copied out before the
    // next call on the stream.
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

}  // namespace

QByteArray makeVorbisProbe() {
    constexpr int kRate = 44100;
    // Two seconds over several pages: the engines that fail on Ogg Vorbis
    // only do so once a file spans more than one audio page.
    constexpr int kFrames = kRate * 2;
    constexpr ogg_int64_t kPageFrames = kRate / 2;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kRate, 0.1f) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x54554e4f);

    QByteArray out;
    ogg_page page;
    ogg_packet packet;
    {
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
        // The three headers are flushed before any audio packet goes in, because Vorbis audio must
        // begin on a fresh page.
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &headerComment);
        ogg_stream_packetin(&stream, &headerCode);
        while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);
    }

    float** buffer = vorbis_analysis_buffer(&dsp, kFrames);
    for (int i = 0; i < kFrames; ++i)
        buffer[0][i] = 0.05f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate));
    vorbis_analysis_wrote(&dsp, kFrames);
    vorbis_analysis_wrote(&dsp, 0);  // end of stream

    ogg_int64_t pageEnd = kPageFrames;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            // The granule position counts the samples finished so far. Forcing a page out as it
            // reaches 22050, 44100 and so on spreads the 88200 frames over about four pages,
            // however few bytes the quiet tone takes.
            if (packet.granulepos >= pageEnd) {
                while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);
                pageEnd += kPageFrames;
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace tunova::shell
