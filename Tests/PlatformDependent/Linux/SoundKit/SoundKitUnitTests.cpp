/*
 * Mixes block by block on the test's own thread, so that filters, echo, 3D panning and sample
 * gains can be checked against worked-out values. The fixture chooses the stepped output, Source
 * or Voice3D supplies the signal, and Mix advances the system and leaves the latest block in
 * m_Block. Longer stretches are read back through getSpectrum and getWaveData. Changes to a 3D
 * voice need an update before the next Mix to be heard.
 */
#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Tests/PlatformDependent/Linux/SoundKit/SoundKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace FMOD;

namespace
{
Result NoiseRead(DSPState* state, float*, float* out, unsigned length, int, int outChannels)
{
    // The generator lives in the test and keeps its state between blocks. Its fixed seed gives the
    // same noise on every run.
    std::minstd_rand& random = *static_cast<std::minstd_rand*>(state->plugindata);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (size_t i = 0; i < size_t(length) * size_t(outChannels); ++i)
        out[i] = uniform(random);
    return kOK;
}

// Gives 1 on each channel in the very first frame and silence afterwards; the flag in the test
// remembers this across blocks.
Result ImpulseRead(DSPState* state, float*, float* out, unsigned length, int, int outChannels)
{
    bool& fired = *static_cast<bool*>(state->plugindata);
    std::fill(out, out + size_t(length) * size_t(outChannels), 0.0f);
    if (!fired)
        for (int c = 0; c < outChannels; ++c)
            out[c] = 1.0f;
    fired = true;
    return kOK;
}

// A kit mixed block by block by the test, 48000 Hz stereo in blocks of 1024.
class SoundKitUnitTests : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(System_Create(&m_System), kOK);
        // The output and format are chosen before init, as for the other settings.
        ASSERT_EQ(m_System->setOutput(kOutputStepped), kOK);
        ASSERT_EQ(m_System->setSoftwareFormat(48000, kSoundFormatPCMFloat, 0, 2, 1), kOK);
        ASSERT_EQ(m_System->init(32, kInitNormal, nullptr), kOK);
        m_System->getMasterChannelGroup(&m_Master);
        // 1024 frames × 2 channels.
        m_Block.resize(2048);
    }
    void TearDown() override
    {
        // The kit frees only what it made itself; units a test creates are the test's to release.
        for (DSP* unit : m_Sources)
            unit->release();
        m_System->release();
    }
    // Creates a unit, links it under the master group and notes it for release in TearDown. After
    // a first source the walk would end at that source, so a second call would feed the first
    // instead of the mix target.
    DSP* Source(DSPReadCallback read, void* data)
    {
        DSPDescription description{};
        description.read = read;
        description.userdata = data;
        DSP* unit = nullptr;
        EXPECT_EQ(m_System->createDSP(&description, &unit), kOK);
        DSP* head = nullptr;
        m_Master->getDSPHead(&head);
        // The source feeds the master group's mix target, below every unit added to the group.
        DSP* target = head;
        int inputs = 0;
        while (target->getNumInputs(&inputs) == kOK && inputs > 0)
            target->getInput(0, &target, nullptr);
        m_System->LockMix();
        target->addInput(unit, nullptr);
        m_System->UnlockMix();
        m_Sources.push_back(unit);
        return unit;
    }
    // Each block overwrites the one before, so after several blocks m_Block holds just the last.
    void Mix(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            m_System->MixBlock(m_Block.data());
    }
    // A constant mono sound of value 0.5, looping, as a 3D voice.
    Channel* Voice3D(const Vector& position)
    {
        // The sound is made on first use and shared by later voices. A value of 16384 out of 32768
        // is the 0.5.
        if (m_Constant == nullptr)
        {
            m_Samples.assign(48000, 16384);
            CreateSoundExInfo info{};
            info.cbsize = sizeof(info);
            // Raw data has no header, so its byte length, channels, rate and format must be
            // stated: 48000 samples are 96000 bytes.
            info.length = m_Samples.size() * 2;
            info.numchannels = 1;
            info.defaultfrequency = 48000;
            info.format = kSoundFormatPCM16;
            EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(m_Samples.data()),
                                            kModeOpenMemory | kModeOpenRaw | kModeCreateSample | kModeLoopNormal | kMode3D,
                                            &info, &m_Constant),
                      kOK);
        }
        Channel* voice = nullptr;
        // Returned paused, so the caller can set pan level and spread before it is first mixed.
        EXPECT_EQ(m_System->playSound(-1, m_Constant, true, &voice), kOK);
        voice->set3DAttributes(&position, nullptr);
        return voice;
    }

    System* m_System = nullptr;
    ChannelGroup* m_Master = nullptr;
    std::vector<float> m_Block;
    std::vector<DSP*> m_Sources;
    std::vector<int16_t> m_Samples;
    // Stays null until Voice3D is called; the test that uses it releases it before TearDown
    // releases the system.
    Sound* m_Constant = nullptr;
};

// Ignores the distance, so that differences between the cases come from panning alone.
float Quarter(Channel*, float)
{
    return 0.25f;
}
} // namespace

TEST_F(SoundKitUnitTests, WhiteNoiseThroughALowPassIsFarQuieterAtEightKilohertz)
{
    std::minstd_rand random(7);
    Source(NoiseRead, &random);
    DSP* lowPass = nullptr;
    ASSERT_EQ(m_System->createDSPByType(kDSPTypeLowPass, &lowPass), kOK);
    ASSERT_EQ(lowPass->setParameter(0, 1000.0f), kOK);
    ASSERT_EQ(m_Master->addDSP(lowPass, nullptr), kOK);
    // 12 × 1024 = 12288 frames, more than the 8192 that the spectrum's bins are based on.
    Mix(12);
    std::vector<float> spectrum(4096);
    ASSERT_EQ(m_System->getSpectrum(spectrum.data(), 4096, 0, kFFTWindowHanning), kOK);
    // Bin k is k × 48000 / 8192 Hz; average a few bins around each frequency.
    auto level = [&](float hz)
    {
        // 200 Hz falls in bin 34 and 8000 Hz in bin 1365; eight bins to either side make 17, whose
        // mean power evens out the noise.
        const int bin = int(hz * 8192.0f / 48000.0f);
        double sum = 0;
        for (int k = bin - 8; k <= bin + 8; ++k)
            sum += double(spectrum[size_t(k)]) * spectrum[size_t(k)];
        return 10.0 * std::log10(sum / 17.0);
    };
    // 20 dB is a factor of 100 in power.
    EXPECT_GE(level(200.0f) - level(8000.0f), 20.0);
    // The spectrum's sizes and channel are checked.
    EXPECT_EQ(m_System->getSpectrum(spectrum.data(), 100, 0, kFFTWindowHanning), kErrInvalidParam);
    // 32 is a power of two, unlike 100, but is refused as well. The next call names channel 2,
    // where a stereo mix has 0 and 1.
    EXPECT_EQ(m_System->getSpectrum(spectrum.data(), 32, 0, kFFTWindowHanning), kErrInvalidParam);
    EXPECT_EQ(m_System->getSpectrum(spectrum.data(), 64, 2, kFFTWindowHanning), kErrInvalidParam);
    lowPass->release();
}

TEST_F(SoundKitUnitTests, UnitsKeepTheirParametersInRangeAndAnEchoRepeatsAfterItsDelay)
{
    struct Case
    {
        int type, index;
        float value;
        Result result;
    };
    // Several cases sit at a limit: an echo delay of 5000 is accepted and 5001 is not. Others name
    // an index the unit does not have, such as 5 for the echo.
    const Case cases[] = {
        {kDSPTypeEcho, 0, 5000, kOK},         {kDSPTypeEcho, 0, 5001, kErrInvalidParam},
        {kDSPTypeEcho, 0, 9, kErrInvalidParam}, {kDSPTypeEcho, 5, 1, kErrInvalidParam},
        {kDSPTypeChorus, 4, 100, kOK},        {kDSPTypeChorus, 4, 0.05f, kErrInvalidParam},
        {kDSPTypeChorus, 7, 0.5f, kOK},       {kDSPTypeSFXReverb, 1, -1000, kOK},
        {kDSPTypeSFXReverb, 13, 250, kOK},    {kDSPTypeSFXReverb, 14, 0, kErrInvalidParam},
        {kDSPTypeHighPass, 1, 10, kOK},       {kDSPTypeDistortion, 0, 1.5f, kErrInvalidParam},
    };
    for (const Case& c : cases)
    {
        DSP* unit = nullptr;
        ASSERT_EQ(m_System->createDSPByType(c.type, &unit), kOK) << c.type;
        EXPECT_EQ(unit->setParameter(c.index, c.value), c.result) << c.type << " " << c.index << " " << c.value;
        if (c.result == kOK)
        {
            float value = 0;
            // An accepted value must come back unchanged, neither rounded nor clamped.
            unit->getParameter(c.index, &value, nullptr, 0);
            EXPECT_EQ(value, c.value);
        }
        unit->release();
    }
    DSP* unknown = nullptr;
    EXPECT_EQ(m_System->createDSPByType(99, &unknown), kErrUnsupported);

    bool fired = false;
    Source(ImpulseRead, &fired);
    DSP* echo = nullptr;
    ASSERT_EQ(m_System->createDSPByType(kDSPTypeEcho, &echo), kOK);
    // 20 ms × 48 frames per ms = 960.
    echo->setParameter(0, 20.0f); // 960 frames
    echo->setParameter(1, 0.5f);
    echo->setParameter(3, 0.0f); // wet only
    m_Master->addDSP(echo, nullptr);
    // 3 × 1024 = 3072 frames, exactly what getWaveData is asked for below, so index 0 is the frame
    // of the impulse.
    Mix(3);
    std::vector<float> wave(3072);
    ASSERT_EQ(m_System->getWaveData(wave.data(), 3072, 0), kOK);
    // The impulse returns at full level after 960 frames and at half after 1920. Frame 0 is silent
    // because the dry signal is off, and frame 961 shows that the repeat is a single frame wide.
    EXPECT_NEAR(wave[960], 1.0f, 1e-5f);
    EXPECT_NEAR(wave[1920], 0.5f, 1e-5f);
    EXPECT_NEAR(wave[0], 0.0f, 1e-6f);
    EXPECT_NEAR(wave[961], 0.0f, 1e-6f);
    echo->release();
}

TEST_F(SoundKitUnitTests, AThreeDVoiceIsPlacedAtTheUpdateAndPannedAtConstantPower)
{
    m_System->set3DRolloffCallback(Quarter);
    // The listener stands at z = -3 looking along +z with x to the right, so (4, 0, -3) is exactly
    // to the right and (0, 0, 1) straight ahead.
    const Vector listener{0, 0, -3}, forward{0, 0, 1}, up{0, 1, 0};
    ASSERT_EQ(m_System->set3DListenerAttributes(0, &listener, nullptr, &forward, &up), kOK);
    struct Case
    {
        const char* what;
        Vector position;
        float panLevel, spread;
        float left, right;
    };
    // The constant sound is 0.5. In the middle each side gets 0.5 × √0.5 ≈ 0.354, so the two
    // squares add up to 0.25, the same power as 0.5 on one side.
    const float half = 0.5f, diagonal = 0.5f * std::sqrt(0.5f);
    // The 3D cases carry the rolloff of 0.25: 0.125 on one side, or about 0.088 on both. At pan
    // level 0 neither position nor rolloff counts, leaving 0.354.
    const Case cases[] = {
        {"to the right", {4, 0, -3}, 1, 0, 0, half * 0.25f},
        {"to the left", {-4, 0, -3}, 1, 0, half * 0.25f, 0},
        {"ahead", {0, 0, 1}, 1, 0, diagonal * 0.25f, diagonal * 0.25f},
        {"2D", {4, 0, -3}, 0, 0, diagonal, diagonal},
        // Spread 180 at the right: the two points lie ahead and behind, both in the middle.
        {"spread", {4, 0, -3}, 1, 180, diagonal * 0.25f, diagonal * 0.25f},
    };
    for (const Case& c : cases)
    {
        Channel* voice = Voice3D(c.position);
        voice->set3DPanLevel(c.panLevel);
        voice->set3DSpread(c.spread);
        voice->setPaused(false);
        // Not placed yet: silent until the update.
        Mix(1);
        EXPECT_EQ(m_Block[0], 0.0f) << c.what;
        m_System->update();
        Mix(1);
        // Indexes 100 and 101 are the left and right samples of frame 50.
        EXPECT_NEAR(m_Block[100], c.left, 1e-4f) << c.what;
        EXPECT_NEAR(m_Block[101], c.right, 1e-4f) << c.what;
        // Stopped so that the next case hears its own voice alone.
        voice->stop();
    }
    m_Constant->release();
}

// Whatever the mix grew for voices that ended, and the voices themselves, go with the system.
TEST(SoundKitMemoryTests, ASystemWhoseVoicesEndedInTheMixGivesBackEveryByte)
{
    // Read before the system exists, so that the final comparison covers everything the kit
    // allocates from here on.
    int before = 0, maximum = 0;
    ASSERT_EQ(Memory_GetStats(&before, &maximum, true), kOK);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    system->setOutput(kOutputStepped);
    system->setSoftwareFormat(48000, kSoundFormatPCMFloat, 0, 2, 1);
    ASSERT_EQ(system->init(32, kInitNormal, nullptr), kOK);
    // 100 frames at pitch 1 and no loop, far shorter than the 1024-frame block, so the voices both
    // start and end within it.
    std::vector<int16_t> samples(100, 1000);
    CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)samples.size() * 2;
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = kSoundFormatPCM16;
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()),
                                  kModeOpenMemory | kModeOpenRaw | kModeCreateSample, &info, &sound),
              kOK);
    std::vector<float> block(2048);
    for (int voice = 0; voice < 3; ++voice)
        ASSERT_EQ(system->playSound(-1, sound, false, nullptr), kOK);
    system->MixBlock(block.data()); // all three end in this block
    // Starts at -1 so that a call which stores nothing is noticed.
    int playing = -1;
    system->getChannelsPlaying(&playing);
    EXPECT_EQ(0, playing);
    sound->release();
    system->release();
    int after = 0;
    ASSERT_EQ(Memory_GetStats(&after, &maximum, true), kOK);
    EXPECT_EQ(before, after);
}

// A stereo 16-bit voice at pitch 1 goes through the mixer's four-frames-a-step path: a loop of seven
// frames puts its runs across every phase of the step, and the extremes check the sign extension.
TEST_F(SoundKitUnitTests, AStereoSixteenBitVoiceAtPitchOneAddsEverySampleWithItsGains)
{
    // 14 values are seven stereo frames, left and right in turn, with both 16-bit limits in the
    // first.
    const std::vector<int16_t> samples{-32768, 32767, 1, -1, 12345, -23456, 0, 7, -9, 300, 32000, -32000, 5, -5};
    CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.length = unsigned(samples.size() * 2);
    info.numchannels = 2;
    info.defaultfrequency = 48000;
    info.format = kSoundFormatPCM16;
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(samples.data()),
                                    kModeOpenMemory | kModeOpenRaw | kModeCreateSample | kModeLoopNormal, &info, &sound),
              kOK);
    Channel* voice = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, true, &voice), kOK);
    voice->setVolume(0.5f);
    // A pan of 0.25 to the right lowers the left side to 0.75 and leaves the right at 1; with the
    // volume the gains are 0.5 × 0.75 = 0.375 and 0.5.
    voice->setPan(0.25f);
    voice->setPaused(false);
    Mix(2);
    // The second block goes on from frame 1024 of the loop.
    const float left = 0.375f / 32768.0f, right = 0.5f / 32768.0f;
    for (size_t k = 0; k < 1024; ++k)
    {
        // 1024 = 146 × 7 + 2, so the second block begins at source frame 2, whose left value 12345
        // becomes about 0.141.
        const size_t frame = (1024 + k) % 7;
        ASSERT_NEAR(m_Block[2 * k], float(samples[2 * frame]) * left, 1e-6f) << k;
        ASSERT_NEAR(m_Block[2 * k + 1], float(samples[2 * frame + 1]) * right, 1e-6f) << k;
    }
    sound->release();
}
