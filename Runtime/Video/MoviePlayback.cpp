/*
 * Turns Ogg bytes in memory into pictures for a texture and 16-bit audio blocks for a clip, a
 * little per Update call. LoadMovieData parses the codec headers and creates the decoders. Update
 * then runs MovieStreamImage, which moves bytes through FeedData into the sync state, pages
 * through QueuePage into the codec streams, and packets into the decoders. One audio block and one
 * decoded frame wait until the clip accepts the block and GetMovieTime reaches the frame. The
 * source bytes are borrowed through m_Data, so they must stay readable whenever data is fed.
 * Rewind is a Cleanup followed by a fresh load.
 */
#include "Runtime/Video/MoviePlayback.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Video/BaseVideoTexture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The text after "DURATION=" read as a float, or the duration unchanged.
void ReadDuration(const char* value, float& duration)
{
    float parsed = 0;
    // A missing tag arrives as null. The scan accepts a leading number, so "12.5 s" gives 12.5,
    // while "abc" parses nothing and keeps the old duration.
    if (value != nullptr && std::sscanf(value, "%f", &parsed) == 1)
        duration = parsed;
}
} // namespace

// The codec structures are initialised here, before any load, so the getters and the destructor
// can use them even if no movie is ever opened. m_Initialised stays false until LoadMovieData
// runs.
MoviePlayback::MoviePlayback()
{
    m_AudioBlock = static_cast<SInt16*>(ORVEX_MALLOC(kMemAudioData, kAudioBlockBytes));
    ogg_sync_init(&m_SyncState);
    std::memset(&m_Page, 0, sizeof(m_Page));
    th_info_init(&m_TheoraInfo);
    th_comment_init(&m_TheoraComment);
    vorbis_info_init(&m_VorbisInfo);
    vorbis_comment_init(&m_VorbisComment);
}

MoviePlayback::~MoviePlayback()
{
    // Cleanup either returns at once, leaving the structures as the constructor made them, or
    // frees and initialises them again. Either way the clear calls below get valid structures.
    Cleanup();
    th_info_clear(&m_TheoraInfo);
    th_comment_clear(&m_TheoraComment);
    vorbis_info_clear(&m_VorbisInfo);
    vorbis_comment_clear(&m_VorbisComment);
    // The clip is detached only if it still points at this player; one that has since been given
    // to another player keeps its link.
    if (m_AudioClip != nullptr && m_AudioClip->IsLegacy() && m_AudioClip->GetMoviePlayback() == this)
        m_AudioClip->SetMoviePlayback(nullptr);
    ORVEX_FREE(kMemAudioData, m_AudioBlock);
    ogg_sync_clear(&m_SyncState);
    if (m_Download != nullptr)
        m_Download->Release();
    m_Channel = SoundChannel();
}

double MoviePlayback::Realtime() const
{
    // While a capture framerate is set, the movie clock follows game time, so the movie advances
    // with the captured frames and not with the time it takes to produce them. Without a time
    // manager the steady clock serves.
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetCaptureFramerate() > 0 ? time->GetCurTime() : time->GetRealtime();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double MoviePlayback::FrameTime() const
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetCurTime();
    return Realtime();
}

// Undoes LoadMovieData, including one that failed halfway: each flag tells which structures were
// set up and so must be freed. m_Data, m_Size, m_Duration and m_Playing are left alone, which lets
// Rewind open the same bytes again and a looping movie go on playing.
void MoviePlayback::Cleanup()
{
    if (!m_Initialised)
        return;
    if (m_HasAudio)
    {
        // The block and the DSP state go before m_VorbisInfo is cleared further down, because the
        // DSP state refers to that info.
        vorbis_block_clear(&m_VorbisBlock);
        vorbis_dsp_clear(&m_VorbisState);
    }
    if (m_VorbisFound)
        ogg_stream_clear(&m_VorbisStream);
    if (m_HasVideo)
        th_decode_free(m_TheoraDecoder);
    m_TheoraDecoder = nullptr;
    // The setup data is tested by pointer and not by a flag, because header parsing can allocate
    // it long before a decoder exists.
    if (m_TheoraSetup != nullptr)
        th_setup_free(m_TheoraSetup);
    m_TheoraSetup = nullptr;
    if (m_TheoraFound)
        ogg_stream_clear(&m_TheoraStream);
    vorbis_comment_clear(&m_VorbisComment);
    vorbis_info_clear(&m_VorbisInfo);
    th_comment_clear(&m_TheoraComment);
    th_info_clear(&m_TheoraInfo);
    // Cleared structures stay valid for the getters and the destructor.
    vorbis_info_init(&m_VorbisInfo);
    vorbis_comment_init(&m_VorbisComment);
    th_info_init(&m_TheoraInfo);
    th_comment_init(&m_TheoraComment);
    m_Initialised = m_TheoraFound = m_VorbisFound = m_HasAudio = m_HasVideo = false;
}

// Copies at most kFeedBytes into the sync state and advances m_ReadPosition. With 10000 bytes of
// data, successive calls feed 4096, 4096 and 1808 bytes, then return 0. Zero means that nothing
// more is there now; a growing download may supply more later.
long MoviePlayback::FeedData()
{
    if (m_Data == nullptr || m_ReadPosition >= m_Size)
        return 0;
    const long bytes = std::min<long>(kFeedBytes, m_Size - m_ReadPosition);
    char* buffer = ogg_sync_buffer(&m_SyncState, bytes);
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, m_Data + m_ReadPosition, size_t(bytes));
    ogg_sync_wrote(&m_SyncState, bytes);
    m_ReadPosition += bytes;
    return bytes;
}

// Both streams are offered the page without checking its owner: ogg_stream_pagein rejects a page
// whose serial number is not the stream's own, so it ends up in the right stream or in none.
void MoviePlayback::QueuePage()
{
    if (m_TheoraFound)
        ogg_stream_pagein(&m_TheoraStream, &m_Page);
    if (m_VorbisFound)
        ogg_stream_pagein(&m_VorbisStream, &m_Page);
}

// Opens a movie from its first byte: finds the streams, reads three header packets for each,
// checks the picture geometry and creates the decoders. A failure on the way runs Cleanup and
// returns false. For a download that may just mean that too little has arrived, and the load can
// be tried again with more data.
bool MoviePlayback::LoadMovieData(const UInt8* data, long size)
{
    Cleanup();
    if (data == nullptr)
    {
        ErrorString("LoadMoveData got NULL!");
        return false;
    }
    // Set before anything is allocated, since Cleanup does nothing while this is false and the
    // failure paths below depend on it.
    m_Initialised = true;
    m_Data = data;
    m_Size = size;
    m_ReadPosition = 0;
    // Bytes left over from an earlier load would otherwise be parsed in front of the new data.
    ogg_sync_reset(&m_SyncState);

    // The first Theora and the first Vorbis stream win; any further stream is skipped.
    int theoraHeaders = 0, vorbisHeaders = 0;
    ogg_packet packet;
    bool searching = true;
    while (searching)
    {
        if (FeedData() == 0)
        {
            Cleanup();
            return false;
        }
        while (ogg_sync_pageout(&m_SyncState, &m_Page) > 0)
        {
            // In Ogg the opening pages of all streams come before any other page, so the first
            // page without the opening flag ends the search. It already carries stream data, so it
            // is queued and not dropped.
            if (!ogg_page_bos(&m_Page))
            {
                QueuePage();
                searching = false;
                break;
            }
            // A temporary stream unpacks the first packet so that each codec can be asked whether
            // it recognises it.
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&m_Page));
            ogg_stream_pagein(&test, &m_Page);
            if (ogg_stream_packetout(&test, &packet) != 1)
            {
                ogg_stream_clear(&test);
                Cleanup();
                return false;
            }
            if (!m_TheoraFound && th_decode_headerin(&m_TheoraInfo, &m_TheoraComment, &m_TheoraSetup, &packet) > 0)
            {
                // The copy takes over the memory that the temporary stream allocated. That is why
                // the stream is cleared only when neither codec claims it; clearing it here would
                // free buffers still in use.
                std::memcpy(&m_TheoraStream, &test, sizeof(test));
                m_TheoraFound = true;
                theoraHeaders = 1;
            }
            else if (!m_VorbisFound && vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) >= 0)
            {
                std::memcpy(&m_VorbisStream, &test, sizeof(test));
                m_VorbisFound = true;
                vorbisHeaders = 1;
            }
            else
                ogg_stream_clear(&test);
        }
    }

    // Theora and Vorbis each have three header packets, and the first of each was consumed above.
    // The packets may share pages or span several, so every pass drains what is queued before
    // fetching another page.
    while ((m_TheoraFound && theoraHeaders < 3) || (m_VorbisFound && vorbisHeaders < 3))
    {
        int result = 0;
        while (m_TheoraFound && theoraHeaders < 3 && (result = ogg_stream_packetout(&m_TheoraStream, &packet)) != 0)
        {
            // A negative result means a gap in the stream. For Theora, zero means that a picture
            // packet came before the headers were complete, so it counts as an error too; Vorbis
            // reports success as zero.
            if (result < 0 || th_decode_headerin(&m_TheoraInfo, &m_TheoraComment, &m_TheoraSetup, &packet) <= 0)
            {
                printf_console("Error parsing Theora stream headers; corrupt stream?\n");
                Cleanup();
                return false;
            }
            ++theoraHeaders;
        }
        while (m_VorbisFound && vorbisHeaders < 3 && (result = ogg_stream_packetout(&m_VorbisStream, &packet)) != 0)
        {
            if (result < 0 || vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) < 0)
            {
                printf_console("Error parsing Vorbis stream headers; corrupt stream?\n");
                Cleanup();
                return false;
            }
            ++vorbisHeaders;
        }
        // Checked again before more input is requested: in a small file the last header may come
        // from the last page, and asking for more would then report a false end of file.
        if (!((m_TheoraFound && theoraHeaders < 3) || (m_VorbisFound && vorbisHeaders < 3)))
            break;
        if (ogg_sync_pageout(&m_SyncState, &m_Page) > 0)
            QueuePage();
        else if (FeedData() == 0)
        {
            std::fprintf(stderr, "End of file while searching for codec headers.\n");
            Cleanup();
            return false;
        }
    }

    // The picture drives every plane read: it must lie inside the coded frame, and the frame must
    // be as libtheora lays it out (whole 16-pixel macroblocks).
    if (m_TheoraFound)
    {
        const th_info& info = m_TheoraInfo;
        // The offsets and sizes are added in 64 bits so that a huge value cannot wrap around and
        // pass. A 1920x1080 picture, for example, sits in a 1920x1088 coded frame, which leaves up
        // to 8 rows for pic_y. Only 4:2:0 is accepted, because FrameFromBuffer assumes chroma
        // planes of half size.
        const bool fits = info.pic_width > 0 && info.pic_height > 0 && info.frame_width % 16 == 0 &&
                          info.frame_height % 16 == 0 && ogg_uint64_t(info.pic_x) + info.pic_width <= info.frame_width &&
                          ogg_uint64_t(info.pic_y) + info.pic_height <= info.frame_height &&
                          info.pixel_fmt == TH_PF_420;
        if (!fits)
        {
            printf_console("Error parsing Theora stream headers; corrupt stream?\n");
            Cleanup();
            return false;
        }
        m_TheoraDecoder = th_decode_alloc(&m_TheoraInfo, m_TheoraSetup);
        ReadDuration(th_comment_query(&m_TheoraComment, const_cast<char*>("DURATION"), 0), m_Duration);
        // Set only once a decoder exists, since Cleanup uses it to decide whether there is one to
        // free.
        m_HasVideo = m_TheoraDecoder != nullptr;
    }
    if (m_VorbisFound)
    {
        vorbis_synthesis_init(&m_VorbisState, &m_VorbisInfo);
        vorbis_block_init(&m_VorbisState, &m_VorbisBlock);
        // Read after the Theora tag, so if both streams carry a usable duration, the Vorbis one
        // stays.
        ReadDuration(vorbis_comment_query(&m_VorbisComment, "DURATION", 0), m_Duration);
        m_HasAudio = true;
    }

    // Playback state starts from zero, but m_StartTime is not touched here; GetMovieTime corrects
    // a stale value on its first call.
    m_PlaybackStarted = m_VideoFrameReady = m_AudioBlockReady = m_EndOfMovie = false;
    m_AudioFill = 0;
    m_VideoFrameTime = m_LastMovieTime = m_LastAudioTime = 0;
    m_AudioGranule = -1;
    m_TheoraGranule = -1;
    if (m_AudioClip != nullptr && m_Channel.IsValid())
    {
        m_AudioClip->SetMoviePlayback(this);
        return m_AudioClip->ReadyToPlay();
    }
    return true;
}

// Keeps one reference to the download, released when another replaces it or in the destructor. The
// new one is retained before the old one is released, and passing the same one again changes no
// count. Below kMinimumDownloadBytes it returns false without disturbing a movie that is already
// open.
bool MoviePlayback::LoadMovieData(WWW* www)
{
    if (www != m_Download)
    {
        if (www != nullptr)
            www->Retain();
        if (m_Download != nullptr)
            m_Download->Release();
        m_Download = www;
    }
    if (www == nullptr)
        return false;
    // The lock covers the whole parse, because the headers are read straight from the download's
    // buffer.
    www->LockPartialData();
    bool loaded = false;
    if (www->GetPartialSize() >= kMinimumDownloadBytes)
        loaded = LoadMovieData(static_cast<const UInt8*>(www->GetPartialData()), www->GetPartialSize());
    www->UnlockPartialData();
    return loaded;
}

// Swaps the buffer but keeps m_ReadPosition, so the new data must begin with the same bytes that
// were already fed. It suits a download that grew; a different movie needs LoadMovieData.
void MoviePlayback::ChangeMovieData(const UInt8* data, long size)
{
    m_Data = data;
    m_Size = size;
}

// Adds up bits per second. A Theora stream that states no target counts as 500000, so together
// with a nominal Vorbis rate of 128000 the result is 628000. MovieTexture::ReadyToPlay uses it to
// estimate a duration.
int MoviePlayback::GetMovieBitrate() const
{
    int bitrate = 0;
    if (m_HasVideo)
        bitrate += m_TheoraInfo.target_bitrate != 0 ? m_TheoraInfo.target_bitrate : 500000;
    if (m_HasAudio)
    {
        if (m_VorbisInfo.bitrate_nominal > 0)
            bitrate += int(m_VorbisInfo.bitrate_nominal);
        else if (m_VorbisInfo.bitrate_upper >= 0)
            bitrate += int(m_VorbisInfo.bitrate_upper);
    }
    return bitrate;
}

// Returns the movie clock in seconds. With audible audio it follows the decoded sample position,
// otherwise the running time since m_StartTime. Each call also stores the result in
// m_LastMovieTime, so when audio stops the second way carries on from where the first one was.
double MoviePlayback::GetMovieTime(bool audioPlaying)
{
    double time;
    if (m_HasAudio && audioPlaying)
    {
        const double rate = m_VorbisInfo.rate;
        // 65536 bytes of 16-bit samples are four audio blocks; at 44100 Hz stereo that is about
        // 0.37 seconds. The time since the last decode is added so that the clock runs smoothly
        // between blocks.
        const double granuleTime = m_AudioGranule > 0 ? double(m_AudioGranule) / rate : 0.0;
        // What the kit holds queued before the block now decoded is heard.
        const double lag = 65536.0 / (2.0 * rate * m_VorbisInfo.channels);
        time = granuleTime - lag + (Realtime() - m_LastAudioTime);
    }
    else
    {
        time = Realtime() - m_StartTime;
        // The clock may advance at most 0.1 seconds per call and never backwards. If the last time
        // was 2.0 and a stall makes this one 5.0, the result is 2.1 and m_StartTime moves so that
        // counting continues from there. A pause is absorbed the same way.
        if (time > m_LastMovieTime + 0.1 || time < m_LastMovieTime)
        {
            m_StartTime = Realtime() - (m_LastMovieTime + 0.1);
            time = m_LastMovieTime + 0.1;
        }
    }
    m_LastMovieTime = time;
    return time;
}

// Scales to 16 bits, rounds to the nearest value and clamps. The cast truncates towards zero, so
// negative values are first shifted down by almost one. -1.0 gives -32766.5, then about -32767.5,
// and ends as -32767; 1.5 gives 49151 and is clamped to 32767.
SInt16 MoviePlayback::ConvertSample(float sample)
{
    float scaled = sample * 32767.0f + 0.5f;
    if (scaled < 0)
        scaled -= 0.99999994f;
    const int value = int(scaled);
    return SInt16(std::min(32767, std::max(-32768, value)));
}

bool MoviePlayback::IsAudioPlaying()
{
    if (m_AudioClip == nullptr || !m_Channel.IsValid())
        return false;
    bool playing = false;
    m_Channel->isPlaying(&playing);
    return playing;
}

// Describes the picture without copying it: the pointers lead into the decoder's own buffers and
// hold only until the next packet is decoded, so the frame must be converted at once.
bool MoviePlayback::FrameFromBuffer(const th_ycbcr_buffer buffer, YuvFrame& frame) const
{
    const th_info& info = m_TheoraInfo;
    const int x = int(info.pic_x), y = int(info.pic_y), w = int(info.pic_width), h = int(info.pic_height);
    // The planes the decoder gave must hold every sample the conversion reads.
    if (buffer[0].data == nullptr || buffer[1].data == nullptr || buffer[2].data == nullptr ||
        x + w > buffer[0].width || y + h > buffer[0].height || (x + w + 1) / 2 > buffer[1].width ||
        (y + h + 1) / 2 > buffer[1].height || buffer[1].width > buffer[2].width || buffer[1].height > buffer[2].height ||
        buffer[0].stride < buffer[0].width || buffer[1].stride < buffer[1].width || buffer[2].stride != buffer[1].stride)
        return false;
    frame.y = buffer[0].data;
    frame.u = buffer[1].data;
    frame.v = buffer[2].data;
    frame.width = w;
    frame.height = h;
    frame.yStride = buffer[0].stride;
    frame.uvStride = buffer[1].stride;
    frame.offsetX = x;
    frame.offsetY = y;
    frame.uvStep = 1;
    return true;
}

// Each pass of the loop decodes until one audio block and one frame are ready, feeds more data if
// either is lacking, then hands over what is due. It returns true after a frame falls due, and
// false when the next frame is still early, the clip takes no more audio, or the data has run out.
bool MoviePlayback::MovieStreamImage()
{
    if (m_Data == nullptr || (!m_HasAudio && !m_HasVideo))
        return false;
    const bool audioPlaying = IsAudioPlaying();
    bool frameWritten = false;
    ogg_packet packet;
    for (;;)
    {
        while (m_HasAudio && audioPlaying && !m_AudioBlockReady)
        {
            float** pcm = nullptr;
            const int available = vorbis_synthesis_pcmout(&m_VorbisState, &pcm);
            if (available > 0)
            {
                const int channels = m_VorbisInfo.channels;
                // m_AudioFill counts bytes, so it is divided by two for samples and by the channel
                // count for frames. An empty block holds 4096 stereo frames.
                const int room = (kAudioBlockBytes - m_AudioFill) / 2 / channels;
                const int frames = std::min(available, room);
                SInt16* out = m_AudioBlock + m_AudioFill / 2;
                for (int i = 0; i < frames; ++i)
                    for (int c = 0; c < channels; ++c)
                        *out++ = ConvertSample(pcm[c][i]);
                // Only the frames copied are marked as read; the rest stay in the decoder for the
                // next block.
                vorbis_synthesis_read(&m_VorbisState, frames);
                m_AudioFill += frames * channels * 2;
                if (m_AudioFill == kAudioBlockBytes)
                    m_AudioBlockReady = true;
                // The decoder's position lies at the end of all the frames available, so the
                // frames not copied are subtracted. With a position of 10000, 1024 available and
                // 500 copied, the clock gets 9476. Without a known position the copied frames are
                // simply counted.
                if (m_VorbisState.granulepos >= 0)
                    m_AudioGranule = m_VorbisState.granulepos - available + frames;
                else
                    m_AudioGranule += frames;
                m_LastAudioTime = Realtime();
                if (frames == 0)
                    break;
            }
            else if (ogg_stream_packetout(&m_VorbisStream, &packet) > 0)
            {
                if (vorbis_synthesis(&m_VorbisBlock, &packet) == 0)
                    vorbis_synthesis_blockin(&m_VorbisState, &m_VorbisBlock);
            }
            else
                break;
        }

        while (m_HasVideo && !m_VideoFrameReady)
        {
            // Late packets must be decoded as well, because later frames are predicted from
            // earlier ones.
            if (ogg_stream_packetout(&m_TheoraStream, &packet) <= 0)
                break;
            const int decoded = th_decode_packetin(m_TheoraDecoder, &packet, &m_TheoraGranule);
            m_VideoFrameTime = th_granule_time(m_TheoraDecoder, m_TheoraGranule);
            // A frame whose time has passed is decoded but never shown: that is how video catches up.
            if (decoded >= 0 && GetMovieTime(audioPlaying) <= m_VideoFrameTime)
                m_VideoFrameReady = true;
        }

        const bool blockWaiting = m_AudioBlockReady && audioPlaying;
        // All bytes are fed and nothing waits to be handed over, so either pages remain in the
        // sync state or the end is reached.
        if (!m_VideoFrameReady && !blockWaiting && m_ReadPosition >= m_Size)
        {
            // Pages fed but still held by the sync state are the movie's tail: they are queued
            // before the movie counts as ended (a small movie is fed whole with its headers).
            bool queued = false;
            while (ogg_sync_pageout(&m_SyncState, &m_Page) > 0)
            {
                QueuePage();
                queued = true;
            }
            if (!queued)
            {
                m_EndOfMovie = true;
                return false;
            }
            continue;
        }
        if ((!m_VideoFrameReady && m_HasVideo) || (!m_AudioBlockReady && m_HasAudio && audioPlaying))
        {
            FeedData();
            while (ogg_sync_pageout(&m_SyncState, &m_Page) > 0)
            {
                QueuePage();
                // New pages cancel an earlier end, which happens when a download had run dry and
                // then grew.
                m_EndOfMovie = false;
            }
        }

        if (m_PlaybackStarted)
        {
            // If the clip refuses the block, it stays ready and is offered again on a later pass.
            // An audio-only movie therefore keeps decoding until the clip is full.
            if (m_HasAudio && audioPlaying && m_AudioBlockReady && m_AudioClip->QueueAudioData(m_AudioBlock, kAudioBlockBytes))
            {
                m_AudioFill = 0;
                m_AudioBlockReady = false;
            }
            if (m_VideoFrameReady && GetMovieTime(audioPlaying) >= m_VideoFrameTime)
            {
                th_ycbcr_buffer buffer;
                YuvFrame frame;
                if (m_Texture != nullptr && m_Texture->GetImageBuffer() != nullptr &&
                    th_decode_ycbcr_out(m_TheoraDecoder, buffer) == 0 && FrameFromBuffer(buffer, frame))
                    m_Texture->YuvToRgb(frame);
                // The frame is used up even if there was no buffer to draw into, so a movie
                // without a texture still keeps time.
                m_VideoFrameReady = false;
                frameWritten = true;
            }
            const bool audioSatisfied = m_AudioBlockReady || !m_HasAudio || !audioPlaying;
            if (audioSatisfied && (m_VideoFrameReady || !m_HasVideo))
                return frameWritten;
        }

        // Nothing is queued or shown until both streams have something ready, so that sound and
        // picture start together. Once all data is fed there is nothing left to wait for, and
        // playback starts anyway.
        if ((!m_HasVideo || m_VideoFrameReady) && (!m_HasAudio || !audioPlaying || m_AudioBlockReady))
            m_PlaybackStarted = true;
        if (m_ReadPosition >= m_Size)
            m_PlaybackStarted = true;
        if (frameWritten)
            return true;
    }
}

bool MoviePlayback::Update()
{
    if ((!m_HasAudio && !m_HasVideo) || !m_Playing)
        return false;
    if (m_Download != nullptr)
    {
        // The buffer may have grown since the last call, so pointer and size are fetched anew. The
        // lock stays until MovieStreamImage is done, because FeedData copies from that buffer.
        m_Download->LockPartialData();
        ChangeMovieData(static_cast<const UInt8*>(m_Download->GetPartialData()), m_Download->GetPartialSize());
    }
    const bool frame = MovieStreamImage() && m_Texture != nullptr && m_Texture->GetImageBuffer() != nullptr;
    bool ended = m_EndOfMovie;
    if (m_Download != nullptr)
    {
        m_Download->UnlockPartialData();
        // Running out of bytes ends the movie only if the download is complete; otherwise playback
        // waits for more.
        ended = ended && m_Download->IsDone();
    }
    if (ended)
    {
        // Rewind takes the download lock itself, so it is called after the unlock above. m_Playing
        // stays true and the loop goes on with the next Update.
        if (m_Loop)
            Rewind();
        else
        {
            m_Playing = false;
            if (m_Channel.IsValid())
            {
                m_Channel->m_Paused = true;
                m_Channel->UpdatePauseState();
                if (m_AudioClip != nullptr)
                    m_AudioClip->ClearQueue();
            }
        }
    }
    return frame;
}

void MoviePlayback::Play()
{
    m_Playing = true;
    if (m_AudioClip != nullptr && m_Channel.IsValid())
    {
        m_Channel->m_Paused = false;
        m_Channel->UpdatePauseState();
    }
}

void MoviePlayback::Pause()
{
    m_Playing = false;
    PauseAudio();
}

void MoviePlayback::PauseAudio()
{
    if (m_Channel.IsValid())
    {
        m_Channel->m_Paused = true;
        m_Channel->UpdatePauseState();
    }
}

void MoviePlayback::Stop()
{
    m_Playing = false;
    if (m_Channel.IsValid())
    {
        SoundChannel channel = m_Channel;
        // The member is emptied before the channel stops, so the Rewind below finds no channel and
        // LoadMovieData skips asking the clip whether it is ready.
        m_Channel = SoundChannel();
        channel->Stop();
    }
    if (m_AudioClip != nullptr)
        m_AudioClip->ClearQueue();
    Rewind();
}

// Ogg decoding cannot simply step back, so the movie is opened again from its first byte.
// m_Playing is not changed: a playing movie continues from the start and a stopped one stays
// stopped.
void MoviePlayback::Rewind()
{
    Cleanup();
    ogg_sync_reset(&m_SyncState);
    if (m_Download != nullptr)
    {
        m_Download->LockPartialData();
        m_Data = static_cast<const UInt8*>(m_Download->GetPartialData());
        m_Size = m_Download->GetPartialSize();
    }
    if (m_Data != nullptr)
        LoadMovieData(m_Data, m_Size);
    if (m_Download != nullptr)
        m_Download->UnlockPartialData();
    m_StartTime = FrameTime();
}

void MoviePlayback::SetLoop(bool loop)
{
    m_Loop = loop;
    if (m_Channel.IsValid())
        m_Channel->SetLoop(loop);
}

// The channel takes over the loop flag already set here, so SetLoop and SetAudioChannel may be
// called in either order.
void MoviePlayback::SetAudioChannel(SoundChannel channel)
{
    m_Channel = channel;
    if (m_Channel.IsValid())
        m_Channel->SetLoop(m_Loop);
}
