/*
 * Follows sounds from opening to disposal and then reads and writes their samples. Tests open bank
 * or WAV files written by the fixture through GetHandle and watch the instances move between the
 * manager's loading, loaded and dispose lists. Non-blocking loads and channels waiting for them
 * advance only while UpdateUntil runs the kit and the manager, so a test checks the waiting state
 * first and pumps afterwards. The sample tests go through SoundHandleAPI, with Samples packing the
 * raw bytes that a bank stores.
 */
#include "Tests/Runtime/Audio/SoundTestFixture.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

using FMOD::kModeCreateSample;
using FMOD::kModeCreateStream;
using FMOD::kModeNonBlocking;

// Adds nothing to SoundTest; it gives these tests a suite name of their own.
class SoundManagerTests : public SoundTest
{
};

TEST_F(SoundManagerTests, TheTwoUserDataTagsAreTheCRC32OfTheirTexts)
{
    // These lengths are the byte counts passed to crc32 below, without the closing zero.
    EXPECT_EQ(std::strlen(kSoundInstanceUserDataString), 88u);
    EXPECT_EQ(std::strlen(kChannelInstanceUserDataString), 87u);
    EXPECT_EQ(SoundInstanceUserDataTag(),
              UInt32(crc32(0, reinterpret_cast<const Bytef*>(kSoundInstanceUserDataString), 88)));
    EXPECT_EQ(ChannelInstanceUserDataTag(),
              UInt32(crc32(0, reinterpret_cast<const Bytef*>(kChannelInstanceUserDataString), 87)));
    // Equal tags would let a callback take a sound's user data for a channel's.
    EXPECT_NE(SoundInstanceUserDataTag(), ChannelInstanceUserDataTag());
}

TEST_F(SoundManagerTests, OnlyShareableInstancesOfTheSameResourceSubSoundAndModeAreShared)
{
    const StreamedResource tone = ToneBank("tone.resource", 480);
    const StreamedResource other = ToneBank("other.resource", 480);
    SoundHandle first = Sounds().GetHandle(tone, 0, kSample, SoundHandle::kShareable, nullptr, false);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(SoundHandleAPI::GetLoadState(first), unsigned(SoundHandle::kLoaded));
    struct Case
    {
        const char* what;
        const StreamedResource* resource;
        int subSound;
        unsigned mode;
        unsigned flags;
        bool forceNew;
        bool shared;
    };
    // The first row repeats the opening request and is the one that shares. Each later row changes
    // a single thing: the force-new argument, the mode bits or the resource. A mismatch is no
    // failure; it yields a valid handle to another instance.
    const Case cases[] = {
        {"same request", &tone, 0, kSample, SoundHandle::kShareable, false, true},
        {"forced new", &tone, 0, kSample, SoundHandle::kShareable, true, false},
        {"another mode", &tone, 0, kSample | FMOD::kModeLoopOff, SoundHandle::kShareable, false, false},
        {"another resource", &other, 0, kSample, SoundHandle::kShareable, false, false},
    };
    for (const Case& c : cases)
    {
        SoundHandle handle = Sounds().GetHandle(*c.resource, c.subSound, c.mode, c.flags, nullptr, c.forceNew);
        ASSERT_TRUE(handle.IsValid()) << c.what;
        // Comparing addresses is sound here because first keeps its instance alive through the
        // loop, so a new instance cannot land on the same address.
        EXPECT_EQ(handle.GetInstance() == first.GetInstance(), c.shared) << c.what;
    }
    // Instances opened without the shareable bit are each their own.
    SoundHandle own = Sounds().GetHandle(other, 0, kSample, 0, nullptr, false);
    SoundHandle ownToo = Sounds().GetHandle(other, 0, kSample, 0, nullptr, false);
    ASSERT_TRUE(own.IsValid() && ownToo.IsValid());
    EXPECT_NE(own.GetInstance(), ownToo.GetInstance());
    // A disposed instance is never handed out again, even while its handles' owner still runs.
    SoundHandle::Instance* disposed = first.GetInstance();
    Sounds().DisposeSound(disposed);
    EXPECT_FALSE(first.IsValid());
    SoundHandle after = Sounds().GetHandle(tone, 0, kSample, SoundHandle::kShareable, nullptr, false);
    ASSERT_TRUE(after.IsValid());
    // The old pointer is compared as an address and not followed.
    EXPECT_NE(after.GetInstance(), disposed);
}

TEST_F(SoundManagerTests, OpeningFailuresLogAndGiveAnEmptyHandle)
{
    // A plain WAV resource is refused with the bank hint and opens by its content without it.
    SoundHandle wav =
        Sounds().GetHandle(Resource("plain.resource", FMOD::Wav(FMOD::Tone(100, 1000, 440, 48000), 48000)), -1,
                           kSample, 0, nullptr, false);
    ASSERT_TRUE(wav.IsValid());
    // The 100 frames written come back, and the refused first attempt leaves no error in the log.
    EXPECT_EQ(SoundHandleAPI::GetLengthPCM(wav), 100u);
    EXPECT_EQ(CountLogsContaining("Error"), 0) << (s_Logs.empty() ? "" : s_Logs[0]);

    StreamedResource missing;
    missing.m_Source = "missing.resource";
    EXPECT_FALSE(Sounds().GetHandle(missing, 0, kSample, 0, nullptr, false).IsValid());
    EXPECT_EQ(CountLogsContaining("Error: Cannot create FMOD::Sound instance for resource missing.resource, (The file "
                                  "was not found. )"),
              1);
    // A bank whose table points past the resource.
    std::vector<unsigned char> bank = FMOD::WriteSoundBank({{FMOD::kSoundFormatPCM16, 1, 48000, 2, {1, 2, 3, 4}}});
    bank[28] = 0xFF;
    EXPECT_FALSE(Sounds().GetHandle(Resource("bad.resource", bank), 0, kSample, 0, nullptr, false).IsValid());
    EXPECT_EQ(CountLogsContaining("for resource bad.resource"), 1);
    // A sub-sound index past the bank's count fails with the kit's invalid-parameter answer.
    s_Logs.clear();
    // The bank holds one sub-sound, so 0 is its only valid index.
    EXPECT_FALSE(Sounds().GetHandle(ToneBank("one.resource", 10), 3, kSample, 0, nullptr, false).IsValid());
    EXPECT_EQ(CountLogsContaining("An invalid parameter was passed to this function."), 1);
    // Only the WAV is still loaded: the three failed openings left no instance in the list.
    EXPECT_EQ(CountAudioList(Sounds().m_Loaded), 1);
}

TEST_F(SoundManagerTests, AChannelAskedForWhileLoadingStartsPausedWhenTheSoundHasLoadedAndFollowsItsBuffer)
{
    SoundHandle handle =
        Sounds().GetHandle(ToneBank("tone.resource", 48000), 0, kSample | kModeNonBlocking, 0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(CountAudioList(Sounds().m_Loading), 1);
    // A channel is handed out at once, though it has no voice until the load ends.
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    // The volume goes into a field and the mute into the buffer; both must turn up on the voice
    // when it is bound.
    channel->m_Volume = 0.5f;
    channel->setMute(true);
    ASSERT_TRUE(UpdateUntil([&] { return channel->GetFMODChannel() != nullptr; }));
    EXPECT_EQ(CountAudioList(Sounds().m_Loaded), 1);
    FMOD::Channel* voice = channel->GetFMODChannel();
    float volume = 0;
    bool paused = false, mute = false;
    voice->getVolume(&volume);
    voice->getPaused(&paused);
    voice->getMute(&mute);
    EXPECT_EQ(volume, 0.5f);
    // The pause comes from the true given to CreateChannel, not from a setter.
    EXPECT_TRUE(paused);
    EXPECT_TRUE(mute);
    // Playing out: the end report deletes the channel instance and empties the weak handle.
    channel->m_Paused = false;
    // Setting the field alone does not touch the voice; this call passes the new state on.
    channel->UpdatePauseState();
    channel->Stop();
    EXPECT_FALSE(channel.IsValid());
}

TEST_F(SoundManagerTests, APendingChannelStoppedWhileLoadingIsNeverStartedAndItsInstanceIsFreed)
{
    SoundHandle handle =
        Sounds().GetHandle(ToneBank("tone.resource", 48000), 0, kSample | kModeNonBlocking, 0, nullptr, false);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    // Without a voice this is just a request, so the weak handle stays valid until an update acts
    // on it.
    channel->Stop();
    EXPECT_TRUE(channel->m_StopRequested);
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    // The request is honoured during the updates, when the load has ended and the channel would
    // otherwise have been given its voice.
    ASSERT_TRUE(UpdateUntil([&] { return !channel.IsValid(); }));
    // The instance was disposed: it left the loaded list and is freed once its load ended.
    EXPECT_FALSE(handle.IsValid());
    // Disposing only queues the instance; further updates may be needed before it is freed and the
    // list is empty.
    ASSERT_TRUE(UpdateUntil([&] { return !Sounds().m_Dispose.IsLinked(); }));
    EXPECT_EQ(CountAudioList(Sounds().m_Loaded), 0);
    // Starts at -1 so that the 0 expected below must have come from the kit.
    int playing = -1;
    m_Manager->GetFMODSystem()->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
}

TEST_F(SoundManagerTests, TheLastHandleDisposesOnlyASoundWhoseLoadEnded)
{
    const StreamedResource tone = ToneBank("tone.resource", 48000);
    {
        // The only handle dies at the closing brace while the load is still running. The instance
        // must stay in the loading list then, since the kit is still working on it.
        SoundHandle loading = Sounds().GetHandle(tone, 0, kSample | kModeNonBlocking, 0, nullptr, false);
        ASSERT_TRUE(loading.IsValid());
    }
    EXPECT_EQ(CountAudioList(Sounds().m_Loading), 1);
    EXPECT_FALSE(Sounds().m_Dispose.IsLinked());
    ASSERT_TRUE(UpdateUntil([&] { return !Sounds().m_Loading.IsLinked(); }));
    // Loaded without a handle: it waits in the loaded list until someone drops one.
    EXPECT_EQ(CountAudioList(Sounds().m_Loaded), 1);

    // Opened without the shareable bit, so this is a new instance and not the handleless one left
    // above.
    SoundHandle loaded = Sounds().GetHandle(tone, 0, kSample, 0, nullptr, false);
    SoundHandle copy = loaded;
    // The copy still refers to the instance, so releasing one of the two must not dispose it.
    loaded.Release();
    EXPECT_FALSE(Sounds().m_Dispose.IsLinked());
    copy.Release();
    // The count of one shows that the handleless instance was not swept up along with this one.
    EXPECT_EQ(CountAudioList(Sounds().m_Dispose), 1);
    Sounds().Update();
    EXPECT_EQ(Sounds().m_Statistics[2], 1);
    EXPECT_EQ(Sounds().m_Statistics[3], 0);
}

TEST_F(SoundManagerTests, AOnePerChannelSoundOpensASiblingForTheSecondChannelAndUnloadingDisposesBoth)
{
    const StreamedResource tone = ToneBank("tone.resource", 48000);
    // With this flag an instance serves one channel, so a second channel needs an instance of its
    // own.
    SoundHandle handle = Sounds().GetHandle(tone, 0, kSample | kModeCreateStream, SoundHandle::kOnePerChannel,
                                            nullptr, false);
    SoundHandle::Instance* first = handle.GetInstance();
    SoundChannel one = handle.CreateChannel(true);
    // The first instance is taken by now. This call opens a sibling from the same resource and
    // moves the handle on to it, which is why the instance is fetched again below.
    SoundChannel two = handle.CreateChannel(true);
    ASSERT_TRUE(one.IsValid());
    ASSERT_TRUE(two.IsValid());
    SoundHandle::Instance* second = handle.GetInstance();
    ASSERT_NE(second, first);
    // The new instance is linked in front of the old one, so the old one sees it as its previous
    // sibling.
    EXPECT_EQ(first->m_PrevSibling, second);
    EXPECT_EQ(second->m_NextSibling, first);
    EXPECT_NE(one->GetFMODChannel(), nullptr);
    EXPECT_NE(two->GetFMODChannel(), nullptr);
    // Called on one sibling, it has to walk the links and take the other along: both channels lose
    // their instances and both sounds reach the dispose list.
    Sounds().DynamicUnload(second);
    EXPECT_FALSE(one.IsValid());
    EXPECT_FALSE(two.IsValid());
    EXPECT_EQ(CountAudioList(Sounds().m_Dispose), 2);
    Sounds().Update();
    EXPECT_EQ(Sounds().m_Statistics[2], 2);
}

namespace
{
// Packs sample values the way a bank stores them. Floats are copied as their four bytes in memory;
// integers take one, two or three bytes, and a format other than float, 8-bit or 16-bit is packed
// as 24-bit.
std::vector<unsigned char> Samples(int format, const std::vector<double>& values)
{
    std::vector<unsigned char> out;
    for (double v : values)
    {
        if (format == FMOD::kSoundFormatPCMFloat)
        {
            const float f = float(v);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&f);
            out.insert(out.end(), p, p + 4);
            continue;
        }
        const int width = format == FMOD::kSoundFormatPCM8 ? 1 : format == FMOD::kSoundFormatPCM16 ? 2 : 3;
        const int32_t i = int32_t(std::lrint(v));
        // Low byte first: 16384 is 0x4000 and becomes 00 40, and -1 in 24 bits becomes FF FF FF.
        for (int b = 0; b < width; ++b)
            out.push_back((unsigned char)(i >> (8 * b)));
    }
    return out;
}
} // namespace

TEST_F(SoundManagerTests, SampleDataConvertsEachFormatBothWays)
{
    // The stored values test decoding alone; written and reread then test encoding followed by
    // decoding, so a fault in one direction cannot hide behind the same fault in the other.
    struct Case
    {
        const char* what;
        int format;
        std::vector<double> stored; // integer sample values (floats for float)
        std::vector<float> read;    // what GetData gives
        std::vector<float> written; // what SetData is given
        std::vector<float> reread;  // what GetData gives after it
    };
    // Integer samples are divided by half their range, 128, 32768 or 8388608, so 64 in 8 bits
    // reads as 0.5. Writing clamps: 1.5 in 16 bits is stored as 32767. Negative values truncate
    // towards zero, -0.3 × 128 = -38.4 giving -38. Floats are neither scaled nor clamped, so 3.0
    // survives.
    const Case cases[] = {
        {"8-bit", FMOD::kSoundFormatPCM8, {-128, 64, 127, 0}, {-1.0f, 0.5f, 127 / 128.0f, 0}, {1.0f, -1.0f, 0.3f, -0.3f},
         // +1.0 stays at the largest value instead of wrapping; 0.3 × 128 truncates to 38.
         {127 / 128.0f, -1.0f, 38 / 128.0f, -38 / 128.0f}},
        {"16-bit", FMOD::kSoundFormatPCM16, {-32768, 16384, 32767, 1}, {-1.0f, 0.5f, 32767 / 32768.0f, 1 / 32768.0f},
         {1.0f, -1.0f, 0.25f, 1.5f}, {32767 / 32768.0f, -1.0f, 0.25f, 32767 / 32768.0f}},
        {"24-bit", FMOD::kSoundFormatPCM24, {-8388608, 4194304, -1, 8388607},
         {-1.0f, 0.5f, -1 / 8388608.0f, 8388607 / 8388608.0f}, {0.5f, -0.25f, 1.0f, -1.0f},
         {0.5f, -0.25f, 8388607 / 8388608.0f, -1.0f}},
        {"float", FMOD::kSoundFormatPCMFloat, {0.1, -2.0, 0.0, 1.5}, {0.1f, -2.0f, 0.0f, 1.5f}, {0.7f, -0.7f, 3.0f, 0},
         {0.7f, -0.7f, 3.0f, 0}},
    };
    for (const Case& c : cases)
    {
        SoundHandle handle = Sounds().GetHandle(Bank(std::string(c.what) + ".resource", c.format, 1, 4, Samples(c.format, c.stored)),
                                                0, kSample, 0, nullptr, false);
        ASSERT_TRUE(handle.IsValid()) << c.what;
        float out[4] = {};
        ASSERT_TRUE(SoundHandleAPI::GetData(handle, out, 4, 0)) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], c.read[size_t(i)]) << c.what << " " << i;
        ASSERT_TRUE(SoundHandleAPI::SetData(handle, c.written.data(), 4, 0)) << c.what;
        ASSERT_TRUE(SoundHandleAPI::GetData(handle, out, 4, 0)) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[i], c.reread[size_t(i)]) << c.what << " " << i;
    }
}

TEST_F(SoundManagerTests, SampleDataWrapsPastTheEndTruncatesOversizeAndRefusesWhatItCannotTouch)
{
    // Sixteen bytes are four stereo frames of two 16-bit samples, silent to begin with.
    SoundHandle handle = Sounds().GetHandle(Bank("four.resource", FMOD::kSoundFormatPCM16, 2, 4, std::vector<unsigned char>(16, 0)),
                                            0, kSample, 0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    // Three frames from frame 2: frames 2 and 3, then frame 0.
    const float wrap[6] = {0.5f, -0.5f, 0.25f, -0.25f, 0.125f, -0.125f};
    // Length and offset count frames, not floats: three frames use up the six values.
    ASSERT_TRUE(SoundHandleAPI::SetData(handle, wrap, 3, 2));
    float all[8] = {};
    ASSERT_TRUE(SoundHandleAPI::GetData(handle, all, 4, 0));
    // Frame 0 holds the wrapped third pair, frame 1 is untouched, and frames 2 and 3 hold the
    // first two pairs.
    const float expected[8] = {0.125f, -0.125f, 0, 0, 0.5f, -0.5f, 0.25f, -0.25f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(all[i], expected[i]) << i;
    // Six frames into four: two discarded.
    const float many[12] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    // Too much data is cut off with a message and still counts as success.
    EXPECT_TRUE(SoundHandleAPI::SetData(handle, many, 6, 0));
    EXPECT_EQ(CountLogsContaining("Data too long to fit the audioclip: . 2 sample(s) discarded"), 1);
    // Room for all six requested frames, two floats each, although the sound has four.
    float six[12] = {};
    EXPECT_TRUE(SoundHandleAPI::GetData(handle, six, 6, 0));
    EXPECT_EQ(CountLogsContaining("Data longer than the AudioClip: . 4 sample(s) copied"), 1);

    struct Refusal
    {
        const char* what;
        unsigned mode;
        unsigned flags;
        const char* setText;
    };
    // Each row trips one check: the first is streamed but not shareable, the second shareable but
    // not streamed.
    const Refusal refusals[] = {
        {"streamed", kSample | kModeCreateStream, 0, "Cannot set data on streamed samples. If the AudioClip was created"},
        {"shared", kSample, SoundHandle::kShareable, "Cannot set data on shared sample"},
    };
    for (const Refusal& r : refusals)
    {
        SoundHandle refused = Sounds().GetHandle(ToneBank(std::string(r.what) + ".resource", 10), 0, r.mode, r.flags,
                                                 nullptr, false);
        ASSERT_TRUE(refused.IsValid()) << r.what;
        EXPECT_FALSE(SoundHandleAPI::SetData(refused, wrap, 1, 0)) << r.what;
        EXPECT_EQ(CountLogsContaining(r.setText), 1) << r.what;
    }
    // A compressed Vorbis sub-sound reports its coding: no data either way.
    const std::string wav = m_Folder + "/in.wav", ogg = m_Folder + "/in.ogg";
    ASSERT_TRUE(FMOD::WriteFile(wav, FMOD::Wav(FMOD::Tone(4800, 8000, 440, 48000), 48000)));
    // Needs the oggenc program on the machine that runs the test; a missing encoder gives a
    // non-zero status and stops the test here.
    ASSERT_EQ(std::system(("oggenc -Q -o '" + ogg + "' '" + wav + "' >/dev/null 2>&1").c_str()), 0);
    std::vector<unsigned char> coded;
    if (FILE* file = fopen(ogg.c_str(), "rb"))
    {
        // The character is kept in an int, as a byte of 0xFF would otherwise look like EOF and end
        // the read early.
        for (int c; (c = fgetc(file)) != EOF;)
            coded.push_back((unsigned char)c);
        fclose(file);
    }
    // The create-sample bit is taken out and the compressed one put in its place, so the sound
    // stays coded in memory instead of being decoded on opening.
    SoundHandle compressed =
        Sounds().GetHandle(Resource("coded.resource", FMOD::WriteSoundBank({{FMOD::kSoundFormatVorbis, 1, 48000, 4800, coded}})),
                           0, (kSample & ~kModeCreateSample) | FMOD::kModeCreateCompressedSample, 0, nullptr, false);
    ASSERT_TRUE(compressed.IsValid());
    EXPECT_FALSE(SoundHandleAPI::SetData(compressed, wrap, 1, 0));
    EXPECT_FALSE(SoundHandleAPI::GetData(compressed, all, 1, 0));
    EXPECT_EQ(CountLogsContaining("Cannot set data on compressed samples."), 1);
    EXPECT_EQ(CountLogsContaining("Cannot get data on compressed samples."), 1);
}
