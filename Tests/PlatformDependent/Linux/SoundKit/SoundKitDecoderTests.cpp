/*
 * Builds sound data in memory or files, opens it through the kit and checks the decoded
 * properties, the mixed output or the error returned. The bytes come from Module, Wav,
 * WriteSoundBank or a command-line encoder, and mostly go through Open. PlayToTheEnd then runs a
 * sound through the mixer into the WAV file at m_Path and closes the system, after which the test
 * reads that file back. CountEnd and s_Ends are shared by the tests to see that a voice reports
 * its end once, so SetUp has to reset the count.
 */
#include "PlatformDependent/Linux/SoundKit/SoundBankWriter.h"
#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Tests/PlatformDependent/Linux/SoundKit/SoundKitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace FMOD;

namespace
{
// A four-channel module: one note of an 8-bit square-wave sample with a loop, held for a few rows.
std::vector<unsigned char> Module()
{
    // The layout has no chunk markers, so each part must have its exact size: 20 title bytes, 31
    // sample headers of 30 bytes, 2 + 128 bytes of song order, the 4-byte tag, one 1024-byte
    // pattern and 64 sample bytes, 2172 in all.
    std::vector<unsigned char> out(20, 0);
    std::memcpy(out.data(), "orvex test", 10);
    const int sampleBytes = 64;
    for (int i = 0; i < 31; ++i)
    {
        // Headers 1 to 30 stay zero, which makes those samples empty, so just the 64 bytes of the
        // first one follow the pattern.
        unsigned char header[30] = {};
        if (i == 0)
        {
            // Lengths are counted in words of two bytes: 64 / 2 = 32. The loop below has the same
            // length, so it spans the whole sample and the note can sound for longer than 64
            // sample bytes.
            header[22] = 0, header[23] = sampleBytes / 2; // length in words, big-endian
            header[25] = 64;                              // volume
            header[26] = 0, header[27] = 0;               // loop start
            header[28] = 0, header[29] = sampleBytes / 2; // loop length
        }
        out.insert(out.end(), header, header + 30);
    }
    out.push_back(1);   // song length
    out.push_back(127); // restart
    // The song length is 1 and the order table is all zeros, so the song consists of pattern 0
    // alone.
    std::vector<unsigned char> orders(128, 0);
    out.insert(out.end(), orders.begin(), orders.end());
    for (char c : std::string("M.K."))
        out.push_back((unsigned char)c);
    // 64 rows of 4 channels with 4 bytes a cell make 1024 bytes. The period is the low nibble of
    // byte 0 with byte 1, 0x1AC = 428, and the high nibble of byte 2 holds the low part of the
    // sample number.
    std::vector<unsigned char> pattern(64 * 4 * 4, 0);
    // Row 0, channel 0: sample 1 at period 428; row 2: pattern break ends the song.
    pattern[0] = 0x01, pattern[1] = 0xAC, pattern[2] = 0x10, pattern[3] = 0x00;
    // A row takes 4 × 4 = 16 bytes, so row 2 starts at byte 32. The effect number is the low
    // nibble of byte 2 in the cell: 0xD with parameter 0.
    unsigned char* cut = &pattern[2 * 16];
    cut[2] = 0x0D, cut[3] = 0x00;
    out.insert(out.end(), pattern.begin(), pattern.end());
    // Samples are signed bytes: the first 32 are 100 and the last 32 are -100, stored as 156.
    for (int i = 0; i < sampleBytes; ++i)
        out.push_back((unsigned char)(i < sampleBytes / 2 ? 100 : (unsigned char)-100));
    return out;
}

// File-wide because the callback is a plain function without access to the fixture, and atomic
// because the kit may mix on a thread other than the test's.
std::atomic<int> s_Ends{0};
// Other callback types also arrive here and must not be counted, or the checks for exactly one end
// would fail.
Result CountEnd(Channel*, int type, void*, void*)
{
    if (type == kChannelCallbackEnd)
        ++s_Ends;
    return kOK;
}

class SoundKitDecoderTests : public SoundKitWriterTest
{
  protected:
    // The base creates the system but leaves it uninitialised, so the output format can still be
    // set here before init. The count outlives the fixture object and would otherwise carry over
    // from the previous test.
    void SetUp() override
    {
        SoundKitWriterTest::SetUp();
        ASSERT_EQ(m_System->setSoftwareFormat(48000, kSoundFormatPCMFloat, 0, 8, 1), kOK);
        ASSERT_EQ(m_System->init(32, kInitNormal, nullptr), kOK);
        s_Ends = 0;
    }
    // The clock comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    uint64_t Clock()
    {
        unsigned high = 0, low = 0;
        m_System->getDSPClock(&high, &low);
        return uint64_t(high) << 32 | low;
    }
    // Plays the sound from a start delay a few blocks ahead, waits for its end, closes the system;
    // returns the frame it started at.
    uint64_t PlayToTheEnd(Sound* sound, float frequencyScale = 1.0f)
    {
        // The voice starts paused, so that its callback, frequency and start delay are in place
        // before the mixer takes its first frame.
        Channel* voice = nullptr;
        EXPECT_EQ(m_System->playSound(-1, sound, true, &voice), kOK);
        if (voice == nullptr)
            return 0;
        voice->setCallback(CountEnd);
        float frequency = 0;
        voice->getFrequency(&frequency);
        voice->setFrequency(frequency * frequencyScale);
        // With the mix locked the clock cannot move between reading it and setting the delay. The
        // start lies 1000 frames ahead, nearly four blocks of 256, so it is still in the future
        // when the lock is given back.
        m_System->LockMix();
        const uint64_t start = Clock() + 1000;
        voice->setDelay(kDelayTypeDSPClockStart, unsigned(start >> 32), unsigned(start));
        voice->setPaused(false);
        m_System->UnlockMix();
        // Waits at most about ten seconds (1000 × 10 ms), so a voice that never ends fails the
        // next check instead of hanging the test.
        for (int i = 0; i < 1000 && s_Ends == 0; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            m_System->update();
        }
        EXPECT_EQ(s_Ends, 1);
        // Lets the mixer run on past the end, so that the file also holds the silence after the
        // sound, and a second end report would have time to come.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Callers read the WAV file after this call, so the system must have stopped writing it. A
        // test that wants to play again needs a new SetUp.
        m_System->close();
        return start;
    }
    // Returns the sound, or null when the open fails; the result is stored only when the caller
    // asks for it. Callers often pass a temporary vector, whose bytes are gone once the statement
    // with the call ends.
    Sound* Open(const std::vector<unsigned char>& bytes, unsigned mode, int suggested = 0, Result* result = nullptr)
    {
        CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        // With kModeOpenMemory the first argument is a plain pointer to the data, so the size has
        // to be given here.
        info.length = bytes.size();
        info.suggestedsoundtype = suggested;
        Sound* sound = nullptr;
        const Result made =
            m_System->createSound(reinterpret_cast<const char*>(bytes.data()), mode | kModeOpenMemory, &info, &sound);
        if (result != nullptr)
            *result = made;
        return sound;
    }
    // Encodes the WAV bytes with a command-line encoder (IN and OUT stand for the files); empty when
    // it is missing.
    std::vector<unsigned char> Encode(const std::vector<unsigned char>& wav, std::string command,
                                      const std::string& extension)
    {
        const std::string in = m_Folder + "/in.wav", out = m_Folder + "/in." + extension;
        // The command must contain both words, since replace throws when find returns npos. The
        // quotes keep each path a single word for the shell.
        command.replace(command.find("IN"), 2, "'" + in + "'");
        command.replace(command.find("OUT"), 3, "'" + out + "'");
        // A missing encoder and one that fails both give a non-zero status, and both end in an
        // empty result.
        if (!WriteFile(in, wav) || std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            return {};
        std::vector<unsigned char> bytes;
        std::FILE* file = std::fopen(out.c_str(), "rb");
        if (file == nullptr)
            return {};
        // An int, so that the byte 0xFF stays distinct from EOF.
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back((unsigned char)c);
        std::fclose(file);
        return bytes;
    }
};
} // namespace

TEST_F(SoundKitDecoderTests, ABankOpensItsSubSoundsAndLockWrapsToTheStart)
{
    const std::vector<int16_t> tone = Tone(480, 16384, 440, 48000);
    // 4 bytes × 10 frames × 2 channels = 80 bytes of silence for the second sub-sound.
    std::vector<unsigned char> floats(4 * 10 * 2, 0);
    const std::vector<unsigned char> bank =
        WriteSoundBank({{kSoundFormatPCM16, 1, 48000, 480, Bytes(tone)}, {kSoundFormatPCMFloat, 2, 22050, 10, floats}});
    Result result;
    Sound* sound = Open(bank, kModeCreateSample, kSoundTypeBank, &result);
    ASSERT_EQ(result, kOK);
    int count = 0;
    ASSERT_EQ(sound->getNumSubSounds(&count), kOK);
    ASSERT_EQ(count, 2);
    Sound* first = nullptr;
    Sound* second = nullptr;
    ASSERT_EQ(sound->getSubSound(0, &first), kOK);
    ASSERT_EQ(sound->getSubSound(1, &second), kOK);
    // Indexes run from 0 to count - 1, so 2 is the first one refused.
    EXPECT_EQ(sound->getSubSound(2, &second), kErrInvalidParam);
    int type, format, channels, bits;
    first->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(format, kSoundFormatPCM16);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    unsigned length = 0;
    first->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, 480u);
    // 480 frames at 48000 Hz last 10 ms.
    first->getLength(&length, kTimeUnitMS);
    EXPECT_EQ(length, 10u);
    second->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(format, kSoundFormatPCMFloat);
    EXPECT_EQ(channels, 2);
    float rate = 0;
    second->getDefaults(&rate, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 22050.0f);

    void *p1, *p2;
    unsigned l1, l2;
    // Offsets and lengths are in bytes. The sound has 480 × 2 = 960 of them, so 20 bytes from 950
    // give 10 up to the end and 10 from the start; byte 950 is sample 475.
    ASSERT_EQ(first->lock(950, 20, &p1, &p2, &l1, &l2), kOK);
    EXPECT_EQ(l1, 10u);
    EXPECT_EQ(l2, 10u);
    EXPECT_EQ(*static_cast<int16_t*>(p1), tone[475]);
    EXPECT_EQ(*static_cast<int16_t*>(p2), tone[0]);
    // An offset equal to the length is refused rather than wrapped to 0.
    EXPECT_EQ(first->lock(960, 2, &p1, &p2, &l1, &l2), kErrInvalidParam);
    sound->release();
}

TEST_F(SoundKitDecoderTests, ABankWhoseTableLeavesTheResourceIsRefused)
{
    // One mono 16-bit entry of 4 frames, hence 8 bytes of data; the cases below each break one
    // field of this valid bank.
    const std::vector<unsigned char> good = WriteSoundBank({{kSoundFormatPCM16, 1, 48000, 4, std::vector<unsigned char>(8)}});
    // A patch of width bytes at byte offset at, replacing one field of the bank's header or table.
    struct Case
    {
        const char* what;
        size_t at;
        uint64_t value;
        int width;
    };
    // The wrapping case sets the offset to 2^64 - 3; adding the size 8 wraps round to 5, which a
    // check on the plain sum would accept. Five frames would need 10 bytes where the entry has 8.
    const Case cases[] = {
        {"offset past the end", 28, good.size() + 1, 8},
        {"size past the end", 36, 9, 8},
        {"offset and size wrapping", 28, ~0ull - 2, 8},
        {"count beyond the table", 8, 1000, 4},
        {"frames not matching the size", 24, 5, 4},
        {"no channels", 16, 0, 4},
        {"another version", 4, 2, 4},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bad = good;
        // Fields are little-endian: the count 1000 is written as E8 03 00 00.
        for (int i = 0; i < c.width; ++i)
            bad[c.at + size_t(i)] = (unsigned char)(c.value >> (8 * i));
        Result result = kOK;
        Sound* sound = Open(bad, kModeCreateSample, kSoundTypeBank, &result);
        EXPECT_EQ(result, kErrFileBad) << c.what;
        EXPECT_EQ(sound, nullptr) << c.what;
    }
    // The container hint refuses a plain WAV as unsupported; without it the WAV opens.
    const std::vector<unsigned char> wav = Wav(Tone(100, 1000, 440, 48000), 48000);
    Result result = kOK;
    EXPECT_EQ(Open(wav, kModeCreateSample, kSoundTypeBank, &result), nullptr);
    EXPECT_EQ(result, kErrFormat);
    Sound* sound = Open(wav, kModeCreateSample, 0, &result);
    ASSERT_EQ(result, kOK);
    sound->release();
    // 64 equal bytes match no known container, which is an unsupported format rather than a
    // damaged file.
    EXPECT_EQ(Open(std::vector<unsigned char>(64, 7), kModeCreateSample, 0, &result), nullptr);
    EXPECT_EQ(result, kErrFormat);
}

TEST_F(SoundKitDecoderTests, AWavPlaysFrameForFrameFromItsStartDelayAndEndsOnce)
{
    const std::vector<int16_t> tone = Tone(4800, 16384, 440, 48000);
    Sound* sound = Open(Wav(tone, 48000), kModeCreateSample | kModeLoopOff);
    ASSERT_NE(sound, nullptr);
    const uint64_t start = PlayToTheEnd(sound);
    WavFile wav;
    ASSERT_TRUE(ReadWav(m_Path, wav));
    // The file is stereo, so half its samples is its frame count. It must reach beyond the sound,
    // or the loop would not check the silence after it.
    ASSERT_GT(wav.samples.size() / 2, start + tone.size());
    for (uint64_t i = 0; i < wav.samples.size() / 2; ++i)
    {
        // Decoding divides by 32768 and the writer multiplies by 32767, so values may shift by one
        // step; the tolerance of 1 covers the rounding.
        const int16_t expected =
            i >= start && i < start + tone.size() ? int16_t(std::lrintf(tone[i - start] / 32768.0f * 32767.0f)) : 0;
        ASSERT_NEAR(wav.samples[2 * i], expected, 1) << i;
        ASSERT_NEAR(wav.samples[2 * i + 1], expected, 1) << i;
    }
    sound->release();
}

TEST_F(SoundKitDecoderTests, HalfTheFrequencyPlaysTwiceAsLongThroughTheResampler)
{
    const std::vector<int16_t> tone = Tone(2400, 16384, 200, 48000);
    Sound* sound = Open(Wav(tone, 48000), kModeCreateSample | kModeLoopOff);
    ASSERT_NE(sound, nullptr);
    const uint64_t start = PlayToTheEnd(sound, 0.5f);
    WavFile wav;
    ASSERT_TRUE(ReadWav(m_Path, wav));
    // Finds the last frame that is not silent, which marks the end of the stretched sound.
    uint64_t last = 0;
    for (uint64_t i = 0; i < wav.samples.size() / 2; ++i)
        if (wav.samples[2 * i] != 0)
            last = i;
    // 2400 source frames at half speed fill 4800 output frames. The margin allows for the last
    // frame's index being one less than the length and for a tail that rounds to zero.
    EXPECT_NEAR(double(last - start), 4800.0, 4.0);
    // Frame 2k + 1 lies halfway between source frames k and k + 1.
    const float between = (tone[100] + tone[101]) / 2.0f / 32768.0f * 32767.0f;
    // With k = 100 this is output frame 201, expected at the mean of source frames 100 and 101;
    // the factor 2 selects the left sample.
    EXPECT_NEAR(wav.samples[2 * (start + 201)], between, 1.5f);
    sound->release();
}

TEST_F(SoundKitDecoderTests, OggMpegAndModulesDecodeAndPlay)
{
    const std::vector<unsigned char> wav = Wav(Tone(9600, 16384, 440, 48000), 48000);
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        int type;
        int compressed;
    };
    // The encoders run while this table is built, so oggenc and lame must be installed for the
    // test to pass. The module needs none.
    const Case cases[] = {
        {"ogg", Encode(wav, "oggenc -Q -q 4 -o OUT IN", "ogg"), kSoundTypeOggVorbis, kSoundFormatVorbis},
        {"mp3", Encode(wav, "lame --quiet -b 128 IN OUT", "mp3"), kSoundTypeMPEG, kSoundFormatMPEG},
        {"mod", Module(), kSoundTypeMOD, kSoundFormatPCMFloat},
    };
    for (const Case& c : cases)
    {
        ASSERT_FALSE(c.bytes.empty()) << c.what << ": its encoder is missing";
        // A compressed sample reports its coding and cannot be locked.
        Sound* compressed = Open(c.bytes, kModeCreateCompressedSample);
        ASSERT_NE(compressed, nullptr) << c.what;
        int type = 0, format = 0, channels = 0;
        compressed->getFormat(&type, &format, &channels, nullptr);
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(format, c.compressed) << c.what;
        // The module reports a float format instead of a compressed one, so the lock and length
        // checks do not apply to it.
        if (c.compressed != kSoundFormatPCMFloat)
        {
            void *p1, *p2;
            unsigned l1, l2;
            EXPECT_EQ(compressed->lock(0, 4, &p1, &p2, &l1, &l2), kErrUnsupported) << c.what;
            unsigned frames = 0;
            compressed->getLength(&frames, kTimeUnitPCM);
            // Encoders may pad the audio to whole codec frames, so the length is compared loosely.
            EXPECT_NEAR(double(frames), 9600.0, 2400.0) << c.what;
        }
        compressed->release();
    }
    for (const Case& c : cases)
    {
        // Each plays through the writer with the tone's loudness.
        TearDown();
        // PlayToTheEnd closed the system, so each case gets a new one with its own folder and end
        // count. Calling TearDown first pairs it with the earlier SetUp; the last system is left
        // to the test framework.
        SetUp();
        Sound* sound = Open(c.bytes, kModeCreateSample | kModeLoopOff);
        ASSERT_NE(sound, nullptr) << c.what;
        PlayToTheEnd(sound);
        WavFile wav;
        ASSERT_TRUE(ReadWav(m_Path, wav)) << c.what;
        // The bounds show that the sound is neither silent nor clipped; lossy coding rules out an
        // exact comparison.
        int peak = 0;
        for (int16_t s : wav.samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 3000) << c.what;
        EXPECT_LT(peak, 32767) << c.what;
        sound->release();
    }
}

TEST_F(SoundKitDecoderTests, ANonBlockingOpenReadsItsRegionOnTheLoadingThread)
{
    const std::vector<int16_t> tone = Tone(1000, 8000, 440, 48000);
    // The WAV lies between 333 and 50 filler bytes, so a read that ignores the offset meets bytes
    // that are no WAV header.
    std::vector<unsigned char> file(333, 0xAB);
    const std::vector<unsigned char> wav = Wav(tone, 48000);
    file.insert(file.end(), wav.begin(), wav.end());
    file.insert(file.end(), 50, 0xCD);
    const std::string path = m_Folder + "/packed.resource";
    ASSERT_TRUE(WriteFile(path, file));
    CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.fileoffset = 333;
    info.length = wav.size();
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeCreateSample | kModeNonBlocking, &info, &sound), kOK);
    int state = kOpenStateLoading;
    // Polls for about a second at most (500 × 2 ms), and stops early on an error so that the check
    // below reports it.
    for (int i = 0; i < 500 && state != kOpenStateReady && state != kOpenStateError; ++i)
    {
        sound->getOpenState(&state, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(state, kOpenStateReady);
    unsigned frames = 0;
    sound->getLength(&frames, kTimeUnitPCM);
    EXPECT_EQ(frames, 1000u);
    sound->release();
    // A missing file fails in the background too.
    ASSERT_EQ(m_System->createSound((m_Folder + "/missing").c_str(), kModeNonBlocking, nullptr, &sound), kOK);
    // The state is still ready from the first sound, so this loop waits for the error alone.
    // createSound itself returned kOK, and the failed sound still has to be released.
    for (int i = 0; i < 500 && state != kOpenStateError; ++i)
    {
        sound->getOpenState(&state, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(state, kOpenStateError);
    sound->release();
}

TEST_F(SoundKitDecoderTests, AStoppedVoiceReportsItsEndInsideStop)
{
    // The sound loops, so it cannot end by itself and the one end counted must come from stop.
    Sound* sound = Open(Wav(Tone(48000, 1000, 440, 48000), 48000), kModeCreateSample | kModeLoopNormal);
    ASSERT_NE(sound, nullptr);
    Channel* voice = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &voice), kOK);
    voice->setCallback(CountEnd);
    // Positions run from 0 to 47999 here. Frame 24000 is 500 ms, and the voice is already playing,
    // so the time read afterwards may be later.
    EXPECT_EQ(voice->setPosition(24000, kTimeUnitPCM), kOK);
    EXPECT_EQ(voice->setPosition(48000, kTimeUnitPCM), kErrInvalidParam);
    unsigned ms = 0;
    voice->getPosition(&ms, kTimeUnitMS);
    EXPECT_GE(ms, 500u);
    ASSERT_EQ(voice->stop(), kOK);
    EXPECT_EQ(s_Ends, 1);
    // The end was already reported inside stop; the update must not report it a second time.
    m_System->update();
    EXPECT_EQ(s_Ends, 1);
    int playing = -1;
    m_System->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
    sound->release();
}
