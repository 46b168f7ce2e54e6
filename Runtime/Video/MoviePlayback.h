#pragma once

// Decodes an Ogg file of one Theora and one Vorbis stream (either may be missing) from bytes in
// memory that may still grow while a download arrives. Frames go into the image buffer of the
// owning video texture, audio into the queue of the movie's clip, both kept in step by one movie
// clock. Main thread.

#include "Runtime/Audio/sound/SoundChannel.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

class AudioClip;
class BaseVideoTexture;
class WWW;

// A planar picture handed to the texture; every size and offset in pixels.
struct YuvFrame
{
    const unsigned char* y = nullptr;
    const unsigned char* u = nullptr;
    const unsigned char* v = nullptr;
    int width = 0, height = 0;
    int yStride = 0, uvStride = 0;
    int offsetX = 0, offsetY = 0;
    int uvStep = 1;
};

class MoviePlayback
{
  public:
    enum
    {
        kAudioBlockBytes = 16384,
        kFeedBytes = 4096,
        kMinimumDownloadBytes = 16384,
    };

    MoviePlayback();
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    bool LoadMovieData(const UInt8* data, long size);
    bool LoadMovieData(WWW* www);
    void ChangeMovieData(const UInt8* data, long size);

    // True when a new frame reached the texture's buffer.
    bool Update();
    void Play();
    void Pause();
    void PauseAudio();
    void Stop();
    void Rewind();
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetAudioChannel(SoundChannel channel);

    bool MovieHasAudio() const { return m_HasAudio; }
    bool MovieHasVideo() const { return m_HasVideo; }
    int GetMovieWidth() const { return m_HasVideo ? int(m_TheoraInfo.pic_width) : 0; }
    int GetMovieHeight() const { return m_HasVideo ? int(m_TheoraInfo.pic_height) : 0; }
    int GetMovieAudioRate() const { return m_HasAudio ? int(m_VorbisInfo.rate) : 0; }
    int GetMovieAudioChannelCount() const { return m_HasAudio ? m_VorbisInfo.channels : 0; }
    int GetMovieBitrate() const;
    double GetMovieTime(bool audioPlaying);
    bool IsPlaying() const { return m_Playing; }
    float GetDuration() const { return m_Duration; }
    void SetDuration(float duration) { m_Duration = duration; }

    void SetTexture(BaseVideoTexture* texture) { m_Texture = texture; }
    void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }
    AudioClip* GetAudioClip() const { return m_AudioClip; }

    // One decoded sample as the queue holds it.
    static SInt16 ConvertSample(float sample);

  private:
    bool MovieStreamImage();
    void Cleanup();
    bool IsAudioPlaying();
    // Feeds the next piece of the data to the sync state; the bytes fed.
    long FeedData();
    void QueuePage();
    double Realtime() const;
    double FrameTime() const;
    // The decoded picture as a frame, or false when its planes do not cover the picture.
    bool FrameFromBuffer(const th_ycbcr_buffer buffer, YuvFrame& frame) const;

    ogg_sync_state m_SyncState;
    ogg_page m_Page;
    ogg_stream_state m_TheoraStream;
    th_info m_TheoraInfo;
    th_comment m_TheoraComment;
    th_setup_info* m_TheoraSetup = nullptr;
    th_dec_ctx* m_TheoraDecoder = nullptr;
    ogg_int64_t m_TheoraGranule = -1;
    ogg_stream_state m_VorbisStream;
    vorbis_info m_VorbisInfo;
    vorbis_comment m_VorbisComment;
    vorbis_dsp_state m_VorbisState;
    vorbis_block m_VorbisBlock;
    bool m_PlaybackStarted = false;
    bool m_VideoFrameReady = false;
    double m_VideoFrameTime = 0;
    int m_AudioFill = 0;
    bool m_AudioBlockReady = false;
    SInt16* m_AudioBlock = nullptr;
    SInt64 m_AudioGranule = -1;
    double m_LastAudioTime = 0;
    bool m_EndOfMovie = false;
    const UInt8* m_Data = nullptr;
    long m_Size = 0;
    long m_ReadPosition = 0;
    double m_StartTime = 0;
    double m_LastMovieTime = 0;
    bool m_Playing = false;
    bool m_Loop = false;
    bool m_Initialised = false;
    bool m_HasAudio = false;
    bool m_VorbisFound = false;
    bool m_HasVideo = false;
    bool m_TheoraFound = false;
    float m_Duration = -1;
    BaseVideoTexture* m_Texture = nullptr;
    AudioClip* m_AudioClip = nullptr;
    WWW* m_Download = nullptr;
    // The weak handle empties when the channel goes, which forgets it here too.
    SoundChannel m_Channel;
};
