/*
 * Tests an audio clip through each way it can get its sound: a bank in a resource file, a
 * download, a queue filled by a movie, and samples supplied by a script. The clip turns its
 * settings into an open mode and flags, opens the sound through FMOD, and then answers questions
 * about length, channels and data from it. A fake download with settable bytes and progress drives
 * the streaming paths, including the file callbacks that FMOD would call. The fixture keeps track
 * of the clips it creates and destroys them before the sound system is shut down.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Tests/Runtime/Audio/SoundTestFixture.h"

#include <cstring>

namespace
{
// A download that holds what the test gives it.
class FakeDownload : public WWW
{
  public:
    // The bytes and the progress are independent, so a test can claim that 1000 bytes are a
    // quarter of the whole. Nothing is ever fetched from the URL, which serves for working out the
    // audio type.
    FakeDownload(const char* url, std::vector<unsigned char> bytes, float progress)
        : WWW(false, Hash128(), 0)
        , m_Url(url)
        , m_Bytes(std::move(bytes))
        , m_Progress(progress)
    {
    }
    const void* GetData() override { return m_Bytes.data(); }
    const void* GetPartialData() const override { return m_Bytes.data(); }
    int GetSize() override { return int(m_Bytes.size()); }
    int GetPartialSize() const override { return int(m_Bytes.size()); }
    double GetETA() const override { return 0; }
    // Counts the locks that are open at the moment. A value of 0 at the end of a test means that
    // each lock was matched by an unlock.
    void LockPartialData() override { ++m_Locks; }
    void UnlockPartialData() override { --m_Locks; }
    void Cancel() override {}
    float GetProgress() const override { return m_Progress; }
    float GetUploadProgress() const override { return 1; }
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool HasDownloadedOrMayBlock() override { return true; }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    // Complete means a progress of exactly 1, whatever number of bytes is held.
    bool IsDownloadingDone() const override { return m_Progress == 1.0f; }
    const UInt8* GetFeedData(size_t& size) override
    {
        size = m_Bytes.size();
        return m_Bytes.data();
    }

    std::string m_Url;
    std::vector<unsigned char> m_Bytes;
    float m_Progress;
    int m_Locks = 0;
};
} // namespace

class AudioClipTests : public SoundTest
{
  protected:
    // Returns a clip in its reset state and remembers it for TearDown, so tests must not destroy
    // it themselves.
    AudioClip& NewClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(
            Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip->Reset();
        m_Clips.push_back(clip);
        return *clip;
    }
    void TearDown() override
    {
        // The clips go first because they may still hold sounds that belong to the system the base
        // class takes down.
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        SoundTest::TearDown();
    }
    std::vector<AudioClip*> m_Clips;
};

TEST_F(AudioClipTests, TheLoadTypeChoosesTheOpenModeAndTheInstanceFlags)
{
    struct Case
    {
        int loadType, channels, compression;
        bool tracker, background;
        unsigned mode, flags;
    };
    // The rows are best read in pairs. Loading in the background adds 0x10000 to the mode (0x152
    // and 0x10152), and a tracker format adds 0x4000 (0x252 and 0x4252). With six channels,
    // compression 1 turns 0x252 into 0xD2 with flags 2, while compression 0 stays at 0x252.
    const Case cases[] = {
        {0, 1, 0, false, false, 0x152, 0},
        {0, 2, 0, false, true, 0x10152, 0},
        {1, 2, 1, false, false, 0x252, 0},
        // Compressed in memory with more than two coded channels streams instead.
        {1, 6, 1, false, false, 0xD2, 2},
        {1, 6, 0, false, false, 0x252, 0},
        {2, 2, 0, false, false, 0xD2, 2},
        {0, 2, 4, false, false, 0x132, 0},
        {1, 2, 5, false, false, 0x232, 0},
        // Tracker music never opens without blocking.
        {1, 2, 0, true, true, 0x4252, 2},
        {0, 2, 0, true, false, 0x4152, 0},
    };
    for (const Case& c : cases)
    {
        AudioClip& clip = NewClip();
        clip.m_LoadType = c.loadType;
        clip.m_Channels = c.channels;
        clip.m_CompressionFormat = c.compression;
        clip.m_IsTrackerFormat = c.tracker;
        clip.m_LoadInBackground = c.background;
        // The 99 is a value that no row expects, so a row with flags 0 passes only if the call
        // really wrote the 0.
        unsigned mode = 0, flags = 99;
        ASSERT_TRUE(clip.OpenModeAndFlags(mode, flags, true)) << c.loadType << " " << c.channels;
        EXPECT_EQ(mode, c.mode) << c.loadType << " " << c.channels << " " << c.compression;
        EXPECT_EQ(flags, c.flags) << c.loadType << " " << c.channels << " " << c.compression;
    }
    // Two rows are tracker music but just one of them asks for background loading, so there is
    // exactly one message.
    EXPECT_EQ(CountLogsContaining("At present background loading of tracked music files is not supported"), 1);
    AudioClip& other = NewClip();
    // Load types 0 to 2 are known. For any other value tested here the call must refuse instead of
    // picking a mode.
    other.m_LoadType = 3;
    unsigned mode, flags;
    EXPECT_FALSE(other.OpenModeAndFlags(mode, flags, true));
}

TEST_F(AudioClipTests, AnAssetClipOpensItsBankAndDescribesAndReadsItsSound)
{
    AudioClip& clip = NewClip();
    // 4800 frames at 48000 per second last 0.1 seconds, which GetLength reports as 100, in
    // milliseconds.
    clip.m_Resource = ToneBank("beep.resource", 4800);
    clip.m_Channels = 1;
    clip.m_Frequency = 48000;
    clip.m_BitsPerSample = 16;
    clip.m_Length = 0.1f;
    // Waking is what opens the sound, so the resource and the format fields have to be set before
    // it.
    clip.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_TRUE(clip.ReadyToPlay());
    EXPECT_EQ(clip.GetScriptLoadState(), 2);
    EXPECT_EQ(clip.GetSampleCount(), 4800);
    EXPECT_EQ(clip.GetLength(), 100);
    const std::vector<int16_t> tone = FMOD::Tone(4800, 8000, 440, 48000);
    float samples[2] = {};
    // The arguments are the target, the number of frames and the first frame. With one channel,
    // two frames from 26 on are the tone's samples 26 and 27, scaled from 16 bits to floats by
    // 1/32768.
    ASSERT_TRUE(clip.GetData(samples, 2, 26));
    EXPECT_EQ(samples[0], tone[26] / 32768.0f);
    EXPECT_EQ(samples[1], tone[27] / 32768.0f);
    const float written[1] = {0.5f};
    ASSERT_TRUE(clip.SetData(written, 1, 0));
    // Writing samples puts the clip on the list of modified clips, which unloading has to take it
    // off again.
    EXPECT_TRUE(clip.m_ModifiedClipLink.IsLinked());
    // A start time splits into the delay's high and low words.
    SoundChannel channel = clip.AllocateChannel(true, (UInt64(1) << 32) + 5);
    ASSERT_TRUE(channel.IsValid());
    UInt32 high = 0, low = 0;
    channel->getDelay(FMOD::kDelayTypeDSPClockStart, &high, &low);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 5u);
    channel->Stop();
    // Without a source name nothing opens.
    AudioClip& empty = NewClip();
    empty.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(empty.ReadyToPlay());
    EXPECT_FALSE(empty.GetSoundHandle().IsValid());
}

TEST_F(AudioClipTests, OnDemandDataLoadsOnceAndUnloadsOnlyWhenNotPreloaded)
{
    AudioClip& clip = NewClip();
    clip.m_Resource = ToneBank("beep.resource", 480);
    // Without preloading, waking leaves the sound closed until LoadAudioData is called.
    clip.m_PreloadAudioData = false;
    clip.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(clip.GetSoundHandle().IsValid());
    EXPECT_TRUE(clip.LoadAudioData());
    EXPECT_TRUE(clip.ReadyToPlay());
    // A second load returns false because the data is already there, so the result tells whether
    // this call did the loading.
    EXPECT_FALSE(clip.LoadAudioData());
    EXPECT_TRUE(clip.UnloadAudioData());
    EXPECT_FALSE(clip.GetSoundHandle().IsValid());
    EXPECT_FALSE(clip.m_ModifiedClipLink.IsLinked());
    // Unloading must leave the clip fit to be loaded again, not just silent.
    EXPECT_TRUE(clip.LoadAudioData());

    AudioClip& preloaded = NewClip();
    preloaded.m_Resource = ToneBank("other.resource", 480);
    preloaded.AwakeFromLoad(kAwakeFromLoadDefault);
    // A preloaded clip refuses both calls, but only the unload logs a message, hence the count of
    // 1.
    EXPECT_FALSE(preloaded.LoadAudioData());
    EXPECT_FALSE(preloaded.UnloadAudioData());
    EXPECT_EQ(CountLogsContaining("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."),
              1);
}

TEST_F(AudioClipTests, ExtensionsNameTheirSoundTypes)
{
    const std::pair<const char*, int> cases[] = {
        {"ogg", FMOD::kSoundTypeOggVorbis}, {"OGG", FMOD::kSoundTypeOggVorbis}, {"mp2", FMOD::kSoundTypeMPEG},
        {"Mp3", FMOD::kSoundTypeMPEG},      {"wav", FMOD::kSoundTypeWAV},       {"it", FMOD::kSoundTypeIT},
        {"xm", FMOD::kSoundTypeXM},         {"s3m", FMOD::kSoundTypeS3M},       {"mod", FMOD::kSoundTypeMOD},
        {"aiff", FMOD::kSoundTypeUnknown},  {"", FMOD::kSoundTypeUnknown},
    };
    // Letter case does not matter, and an unknown or empty extension gives the unknown type.
    // Recognised and supported are different questions: mp2 and mp3 have a type but are not
    // supported on this platform.
    for (const auto& c : cases)
    {
        EXPECT_EQ(AudioClip::GetFormatFromExtension(c.first), c.second) << c.first;
        EXPECT_EQ(AudioClip::IsFormatSupportedByPlatform(c.first),
                  c.second != FMOD::kSoundTypeUnknown && c.second != FMOD::kSoundTypeMPEG)
            << c.first;
    }
}

TEST_F(AudioClipTests, DownloadsAreTypedByTheirURLAndOpenOnceComplete)
{
    struct Case
    {
        const char* url;
        bool realtime;
        bool accepted;
        const char* message;
    };
    // The type comes from the last part of the path. "Song.MP3" is reported in lower case, the dot
    // in the folder "a.b" does not count as an extension, and "?x=1" is cut off before the type is
    // judged. The tracker file is refused in realtime but accepted otherwise.
    const Case cases[] = {
        {"http://host/music/Song.MP3", false, false, "Streaming of 'mp3' on this platform is not supported"},
        {"http://host/a.b/noextension", false, false,
         "Unable to determine the audio type from the URL (http://host/a.b/noextension) . Please specify the type."},
        {"http://host/tune.xm", true, false, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime"},
        {"http://host/tune.xm?x=1", false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        // Progress 0.5 keeps the download incomplete, so even the accepted row must not have
        // opened a sound yet.
        FakeDownload* www = new FakeDownload(c.url, {}, 0.5f);
        AudioClip& clip = NewClip();
        // The log list is shared, so it is emptied for each row to count that row's message alone.
        s_Logs.clear();
        EXPECT_EQ(clip.InitStream(www, nullptr, c.realtime, 0), c.accepted) << c.url;
        if (c.message != nullptr)
        {
            EXPECT_EQ(CountLogsContaining(c.message), 1) << c.url;
        }
        // Not complete: no sound yet.
        EXPECT_FALSE(clip.GetSoundHandle().IsValid()) << c.url;
        // A download is given up with Release and not deleted.
        www->Release();
    }
    // A complete WAV download opens and plays as a stream of its bytes.
    FakeDownload* www = new FakeDownload("http://host/beep.wav", FMOD::Wav(FMOD::Tone(480, 8000, 440, 48000), 48000), 1.0f);
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.InitStream(www, nullptr, false, 0));
    EXPECT_TRUE(clip.ReadyToPlay());
    EXPECT_EQ(clip.GetSampleCount(), 480);
    EXPECT_EQ(clip.GetChannelCount(), 1);
    EXPECT_EQ(www->m_Locks, 0);
    www->Release();
}

TEST_F(AudioClipTests, TheDownloadCallbacksReadOnlyWhatHasArrived)
{
    FakeDownload www("http://host/x.ogg", std::vector<unsigned char>(1000, 7), 0.25f);
    unsigned size = 0;
    void* handle = nullptr;
    void* cursor = nullptr;
    // The file name argument is not text: it carries the address of the download. The size is
    // estimated from the progress, 1000 bytes at 0.25 giving 4000.
    ASSERT_EQ(AudioClip::WWWOpen(reinterpret_cast<const char*>(&www), 0, &size, &handle, &cursor), FMOD::kOK);
    EXPECT_EQ(size, 4000u);
    // One byte past the 1000 that have arrived. The position is unchanged by the refusal, as the
    // read below still gets all 1000 bytes.
    EXPECT_EQ(AudioClip::WWWSeek(handle, 1001, cursor), FMOD::kErrFileCouldNotSeek);
    std::vector<unsigned char> buffer(4096);
    unsigned got = 0;
    // Asking for more than is there hands over what there is and reports the end of the file, so
    // the caller has to look at the count as well as the result.
    EXPECT_EQ(AudioClip::WWWRead(handle, buffer.data(), 4096, &got, cursor), FMOD::kErrFileEOF);
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(AudioClip::WWWSeek(handle, 10, cursor), FMOD::kOK);
    EXPECT_EQ(AudioClip::WWWRead(handle, buffer.data(), 10, &got, cursor), FMOD::kOK);
    EXPECT_EQ(AudioClip::WWWClose(handle, cursor), FMOD::kOK);
    EXPECT_EQ(AudioClip::WWWOpen(nullptr, 0, &size, &handle, &cursor), FMOD::kErrInvalidParam);
    // At progress 0 the bytes received are the estimate.
    www.m_Progress = 0;
    ASSERT_EQ(AudioClip::WWWOpen(reinterpret_cast<const char*>(&www), 0, &size, &handle, &cursor), FMOD::kOK);
    EXPECT_EQ(size, 1000u);
    AudioClip::WWWClose(handle, cursor);
    // With no bytes and no progress there is nothing to estimate from, and opening reports that it
    // is not ready instead of giving a size of 0.
    FakeDownload nothing("http://host/y.ogg", {}, 0.0f);
    EXPECT_EQ(AudioClip::WWWOpen(reinterpret_cast<const char*>(&nothing), 0, &size, &handle, &cursor),
              FMOD::kErrNotReady);
    EXPECT_EQ(www.m_Locks, 0);
}

TEST_F(AudioClipTests, TheMovieQueueHoldsAtMost65535BytesAndIsReadWhole)
{
    AudioClip& clip = NewClip();
    // The queue belongs to the legacy mode. Without it the data is refused and a message is
    // logged.
    EXPECT_FALSE(clip.QueueAudioData("x", 1));
    EXPECT_EQ(CountLogsContaining("on non-legacy AudioClip!"), 1);
    clip.EnableLegacyMode();
    std::vector<unsigned char> block(16384, 3);
    EXPECT_TRUE(clip.QueueAudioData(block.data(), block.size()));
    EXPECT_TRUE(clip.QueueAudioData(block.data(), block.size()));
    EXPECT_TRUE(clip.QueueAudioData(block.data(), block.size()));
    // Three blocks make 49152 bytes. A fourth would make 65536, one more than the limit, so it is
    // refused as a whole and not cut to fit.
    EXPECT_FALSE(clip.QueueAudioData(block.data(), block.size()));
    // The kit's read callback finds the clip in the sound's user data.
    FMOD::CreateSoundExInfo exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = 0xFFFFFFFFu;
    exinfo.numchannels = 2;
    exinfo.defaultfrequency = 48000;
    exinfo.format = FMOD::kSoundFormatPCM16;
    exinfo.pcmreadcallback = AudioClip::pcmread;
    // Set before the sound is created, because the read callback gets only the sound and reaches
    // the clip through this pointer.
    exinfo.userdata = &clip;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(m_Manager->GetFMODSystem()->createSound(nullptr, 0x20004D2, &exinfo, &sound), FMOD::kOK);
    std::vector<unsigned char> out(16384);
    EXPECT_EQ(AudioClip::pcmread(sound, out.data(), 16384), FMOD::kOK);
    // The read took one block out of the queue, which makes room for another.
    EXPECT_TRUE(clip.QueueAudioData(block.data(), block.size()));
    clip.ClearQueue();
    EXPECT_TRUE(clip.QueueAudioData(block.data(), 4095));
    // Asking for one byte more than is queued takes nothing. That is why the read of exactly 4095
    // bytes afterwards still succeeds.
    EXPECT_EQ(AudioClip::pcmread(sound, out.data(), 4096), FMOD::kErrNotReady);
    EXPECT_EQ(AudioClip::pcmread(sound, out.data(), 4095), FMOD::kOK);
    sound->release();
}

TEST_F(AudioClipTests, AScriptClipAnnouncesChannelsTimesFramesTimesFourBytes)
{
    AudioClip& clip = NewClip();
    ASSERT_TRUE(clip.CreateUserSound("Made", 44100, 2, 44100, true));
    ASSERT_TRUE(clip.GetSoundHandle().IsValid());
    EXPECT_EQ(std::string(clip.GetName()), "Made");
    // Two channels of 44100 frames at 4 bytes each are announced as 352800 bytes. If the length in
    // bytes and the sample size did not agree, this count would come out wrong.
    EXPECT_EQ(clip.GetSampleCount(), 44100);
    EXPECT_EQ(clip.GetChannelCount(), 2);
    EXPECT_EQ(clip.GetFrequency(), 44100);
    EXPECT_EQ(clip.GetSoundHandle().GetInstance()->m_Mode, 0x4D2u);
    // A sample-mode clip; and no channels make no sound.
    AudioClip& sample = NewClip();
    ASSERT_TRUE(sample.CreateUserSound("Sample", 100, 1, 8000, false));
    // The last argument chooses between a stream and a sample, and the mode changes from 0x4D2 to
    // 0x552.
    EXPECT_EQ(sample.GetSoundHandle().GetInstance()->m_Mode, 0x552u);
    EXPECT_EQ(sample.GetSampleCount(), 100);
    AudioClip& none = NewClip();
    // Zero channels are not treated as a failure: the call returns true, so callers have to check
    // the handle to know whether there is a sound.
    EXPECT_TRUE(none.CreateUserSound("None", 100, 0, 8000, false));
    EXPECT_FALSE(none.GetSoundHandle().IsValid());
    // A length that would need more than a gigabyte is capped instead of wrapping.
    AudioClip& huge = NewClip();
    ASSERT_TRUE(huge.CreateUserSound("Huge", 0xFFFFFFFFu, 8, 48000, true));
    // Eight channels of 4 bytes take 32 bytes per frame, and 2^30 / 32 is 33554432 frames. The
    // requested length times 32 would not fit in 32 bits.
    EXPECT_EQ(huge.GetLegacyData()->m_UserLengthSamples, (1u << 30) / 32);
}
