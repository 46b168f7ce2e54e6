/*
 * Builds a whole Ogg file in memory and returns its bytes. The spec decides which streams exist;
 * their encoders turn frames or samples into packets, libogg gathers the packets into pages, and
 * AppendPage copies each finished page to the end of the result. The headers of all streams come
 * first, then the frames of one Theora stream after the other, then the audio, so the data pages
 * are not interleaved by time. One packet and one page variable serve all streams, so what they
 * hold must be passed on before the next one is fetched.
 */
#pragma once

// Writes small Ogg movies (the sample game's and the tests') with libtheora's and libvorbis's own
// encoders: a Theora stream of flat frames and a Vorbis stream of a sine, either of which may be
// left out.

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Plain settings for WriteOggMovie. The defaults describe a movie with no stream at all: a width
// above 0 turns the video on and a rate above 0 the audio, each independently of the other.
struct OggMovieSpec
{
    int width = 0, height = 0; // 0: no video
    int framesPerSecond = 25;
    int frames = 0;
    unsigned char y = 81, u = 90, v = 240;
    int rate = 0; // 0: no audio
    int channels = 1;
    double seconds = 0;
    // In bits per second for the video; 0 makes the encoder work at a fixed quality instead.
    int targetBitrate = 0;
    bool secondTheora = false; // a further Theora stream the player must skip
};

// The header and body pointers lead into the stream state's own buffers, which later calls on that
// stream may overwrite, so the bytes are copied as soon as the page comes out.
inline void AppendPage(std::vector<unsigned char>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The sine the audio stream holds, sample by sample, before encoding.
inline float MovieSine(int frame, int channel, int rate)
{
    // Channel 0 gets 440 Hz and channel 1 gets 880 Hz, so a test can tell the channels apart; the
    // peak is 0.5. At a rate of 44000, frame 25 of channel 0 is a quarter of a period in: sin(pi /
    // 2) * 0.5 = 0.5. The product is formed in double from the left, so a large frame number
    // cannot overflow an int.
    return 0.5f * float(std::sin(2.0 * M_PI * 440.0 * (channel + 1) * frame / rate));
}

inline std::vector<unsigned char> WriteOggMovie(const OggMovieSpec& spec)
{
    std::vector<unsigned char> out;
    ogg_page page;
    ogg_packet packet;

    const int theoraStreams = spec.width > 0 ? (spec.secondTheora ? 2 : 1) : 0;
    th_enc_ctx* encoders[2] = {nullptr, nullptr};
    ogg_stream_state theora[2];
    th_info info;
    th_comment comment;
    th_comment_init(&comment);
    for (int s = 0; s < theoraStreams; ++s)
    {
        th_info_init(&info);
        // Theora codes whole 16 x 16 macroblocks, so the frame is rounded up and the picture size
        // keeps the wanted one: a width of 100 gives (100 + 15) & ~15 = 112, while 96 stays 96.
        info.frame_width = (spec.width + 15) & ~15;
        info.frame_height = (spec.height + 15) & ~15;
        info.pic_width = spec.width;
        info.pic_height = spec.height;
        info.pic_x = 0;
        info.pic_y = 0;
        info.fps_numerator = spec.framesPerSecond;
        info.fps_denominator = 1;
        info.colorspace = TH_CS_UNSPECIFIED;
        info.pixel_fmt = TH_PF_420;
        info.target_bitrate = spec.targetBitrate;
        // The quality, on libtheora's scale of 0 to 63, counts only while the target bitrate is 0.
        info.quality = spec.targetBitrate == 0 ? 48 : 0;
        encoders[s] = th_encode_alloc(&info);
        // Serial numbers tell the streams of one file apart, so they must differ: 100 and 101 for
        // Theora, 200 for Vorbis.
        ogg_stream_init(&theora[s], 100 + s);
        th_info_clear(&info);
    }

    const bool audio = spec.rate > 0;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state vorbis;
    ogg_packet vorbisHeaders[3];
    if (audio)
    {
        vorbis_info_init(&vi);
        vorbis_encode_init_vbr(&vi, spec.channels, spec.rate, 0.4f);
        vorbis_comment_init(&vc);
        // The analysis state keeps a pointer to vi, so vi has to outlive it; the clean-up at the
        // end clears vi last for that reason.
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&vorbis, 200);
        // The three header packets point to memory that vd holds, so they stay usable until they
        // are put into the stream further down.
        vorbis_analysis_headerout(&vd, &vc, &vorbisHeaders[0], &vorbisHeaders[1], &vorbisHeaders[2]);
    }

    // Every stream's first header on a page of its own, then the other headers.
    for (int s = 0; s < theoraStreams; ++s)
    {
        // The first call yields the identification header. The flush after it forces a page out
        // although it is nearly empty, because a reader finds the streams by these opening pages,
        // which must precede all others.
        th_encode_flushheader(encoders[s], &comment, &packet);
        ogg_stream_packetin(&theora[s], &packet);
        ogg_stream_flush(&theora[s], &page);
        AppendPage(out, page);
    }
    if (audio)
    {
        ogg_stream_packetin(&vorbis, &vorbisHeaders[0]);
        ogg_stream_flush(&vorbis, &page);
        AppendPage(out, page);
    }
    for (int s = 0; s < theoraStreams; ++s)
    {
        // Goes on where the first call stopped, with the comment and setup headers; the encoder
        // takes frames once this has returned 0.
        while (th_encode_flushheader(encoders[s], &comment, &packet) > 0)
            ogg_stream_packetin(&theora[s], &packet);
        // Flushing here lets the first frame begin on a fresh page, as the Ogg mapping of Theora
        // requires.
        while (ogg_stream_flush(&theora[s], &page) > 0)
            AppendPage(out, page);
    }
    if (audio)
    {
        ogg_stream_packetin(&vorbis, &vorbisHeaders[1]);
        ogg_stream_packetin(&vorbis, &vorbisHeaders[2]);
        while (ogg_stream_flush(&vorbis, &page) > 0)
            AppendPage(out, page);
    }

    if (theoraStreams > 0)
    {
        const int fw = (spec.width + 15) & ~15, fh = (spec.height + 15) & ~15;
        // 4:2:0 halves the colour planes in both directions, which is exact since fw and fh are
        // multiples of 16. The planes cover the rounded frame, not just the picture, and the size
        // is multiplied as size_t.
        std::vector<unsigned char> yPlane(size_t(fw) * fh, spec.y), uPlane(size_t(fw / 2) * (fh / 2), spec.u),
            vPlane(size_t(fw / 2) * (fh / 2), spec.v);
        th_ycbcr_buffer buffer;
        buffer[0] = {fw, fh, fw, yPlane.data()};
        buffer[1] = {fw / 2, fh / 2, fw / 2, uPlane.data()};
        buffer[2] = {fw / 2, fh / 2, fw / 2, vPlane.data()};
        for (int s = 0; s < theoraStreams; ++s)
        {
            for (int f = 0; f < spec.frames; ++f)
            {
                // The same buffer goes in for every frame, so the picture never changes over the
                // movie.
                th_encode_ycbcr_in(encoders[s], buffer);
                // The flag is true for the last frame only and marks its packet as the end of the
                // stream: with 3 frames, f = 2 gives 3 == 3. With 0 frames the loop does not run
                // and the stream consists of its headers.
                while (th_encode_packetout(encoders[s], f + 1 == spec.frames, &packet) > 0)
                    ogg_stream_packetin(&theora[s], &packet);
                while (ogg_stream_pageout(&theora[s], &page) > 0)
                    AppendPage(out, page);
            }
            // ogg_stream_pageout releases a page only when enough has gathered, so the remainder
            // has to be flushed before the stream is cleared.
            while (ogg_stream_flush(&theora[s], &page) > 0)
                AppendPage(out, page);
            th_encode_free(encoders[s]);
            ogg_stream_clear(&theora[s]);
        }
    }
    th_comment_clear(&comment);

    if (audio)
    {
        const int total = int(spec.seconds * spec.rate);
        const int chunk = 1024;
        for (int at = 0;; at += chunk)
        {
            // The loop runs once more after the last sample with a count of 0. For 2500 samples
            // the counts are 1024, 1024, 452 and 0; for none at all the first is already 0.
            const int count = std::max(0, std::min(chunk, total - at));
            if (count > 0)
            {
                float** pcm = vorbis_analysis_buffer(&vd, count);
                for (int c = 0; c < spec.channels; ++c)
                    for (int i = 0; i < count; ++i)
                        pcm[c][i] = MovieSine(at + i, c, spec.rate);
            }
            // A count of 0 tells libvorbis that the input has ended, which makes it hand over its
            // last blocks and mark the final packet. Leaving before this call would lose the tail
            // of the sound.
            vorbis_analysis_wrote(&vd, count);
            while (vorbis_analysis_blockout(&vd, &vb) == 1)
            {
                // With no packet passed here, the block's data goes through the bitrate manager,
                // and the flush loop below fetches the packets from it.
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                while (vorbis_bitrate_flushpacket(&vd, &packet))
                    ogg_stream_packetin(&vorbis, &packet);
            }
            while (ogg_stream_pageout(&vorbis, &page) > 0)
                AppendPage(out, page);
            if (count <= 0)
                break;
        }
        while (ogg_stream_flush(&vorbis, &page) > 0)
            AppendPage(out, page);
        ogg_stream_clear(&vorbis);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    return out;
}
