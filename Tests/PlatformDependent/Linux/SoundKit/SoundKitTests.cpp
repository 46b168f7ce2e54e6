/*
 * Checks the kit's unit graph, its clock and writer, its settings and its outputs. Units with
 * simple read functions give values that can be worked out by hand, and the tests compare them
 * with a block from MixBlock or with the WAV file read after closing. The order of calls matters
 * throughout: settings come before init, and links made while the mixer runs are made under
 * LockMix. Units created by a test are released by that test.
 */
#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/PlatformDependent/Linux/SoundKit/SoundKitTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace FMOD;

namespace
{
// A source unit: frame i of its output is Signal(i) on every channel, counted over the blocks it made.
float Signal(uint64_t frame)
{
    // The remainder keeps the sine's argument small enough for float precision. The extra 0.5 on
    // every seventh frame lifts some values above 1, so clamping is tested too, and 7 does not
    // divide the block of 256, so blocks out of order would show.
    return 0.9f * std::sin(float(frame % 4800) * 0.013f) + (frame % 7 == 0 ? 0.5f : 0.0f);
}
Result SourceRead(DSPState* state, float*, float* out, unsigned length, int, int outChannels)
{
    // The counter belongs to the test and carries on from block to block. It advances once a
    // frame, not once a channel, so it also tells how many frames the mixer asked for.
    uint64_t& frame = *static_cast<uint64_t*>(state->plugindata);
    for (unsigned i = 0; i < length; ++i, ++frame)
        for (int c = 0; c < outChannels; ++c)
            out[i * unsigned(outChannels) + unsigned(c)] = Signal(frame);
    return kOK;
}
Result ConstantRead(DSPState*, float*, float* out, unsigned length, int, int outChannels)
{
    std::fill(out, out + size_t(length) * size_t(outChannels), 0.1f);
    return kOK;
}
// Adding and doubling do not commute, which lets the result reveal the order in which the two
// units ran.
Result AddRead(DSPState*, float* in, float* out, unsigned length, int, int outChannels)
{
    for (size_t i = 0; i < size_t(length) * size_t(outChannels); ++i)
        out[i] = in[i] + 0.2f;
    return kOK;
}
Result DoubleRead(DSPState*, float* in, float* out, unsigned length, int, int outChannels)
{
    for (size_t i = 0; i < size_t(length) * size_t(outChannels); ++i)
        out[i] = in[i] * 2.0f;
    return kOK;
}

DSPDescription Description(const char* name, DSPReadCallback read, void* data = nullptr)
{
    DSPDescription description{};
    // The description starts zeroed and the last byte is never written, so a long name is cut but
    // still terminated.
    std::strncpy(description.name, name, sizeof(description.name) - 1);
    description.read = read;
    description.userdata = data;
    return description;
}


TEST(SoundKitErrorStrings, TheTableHasItsEntriesAndUnknownAbove)
{
    // The trailing space is part of the expected text.
    EXPECT_STREQ(ResultString(37), "An invalid parameter was passed to this function. ");
    EXPECT_STREQ(ResultString(96), "Unknown error.");
    EXPECT_STREQ(ResultString(-1), "Unknown error.");
    // Codes 0 to 95 have their own texts; -1 and 96 are the nearest codes outside on either side.
    for (int code = 0; code <= 95; ++code)
        EXPECT_NE(std::string(ResultString(code)), "Unknown error.") << code;
}

TEST_F(SoundKitWriterTest, UnitsAddedToAGroupProcessInTheOrderAddedAndABypassedOneIsTheIdentity)
{
    // Source 0.1 → add 0.2 → double: 0.6; the other order would give 0.4.
    ASSERT_EQ(m_System->init(32, kInitNormal, nullptr), kOK);
    DSPDescription source = Description("source", ConstantRead);
    DSPDescription add = Description("add", AddRead);
    DSPDescription twice = Description("double", DoubleRead);
    DSP *sourceUnit, *addUnit, *doubleUnit;
    ASSERT_EQ(m_System->createDSP(&source, &sourceUnit), kOK);
    ASSERT_EQ(m_System->createDSP(&add, &addUnit), kOK);
    ASSERT_EQ(m_System->createDSP(&twice, &doubleUnit), kOK);
    ChannelGroup* group;
    ASSERT_EQ(m_System->createChannelGroup("group", &group), kOK);
    ASSERT_EQ(MixTarget(group)->addInput(sourceUnit, nullptr), kOK);
    ASSERT_EQ(group->addDSP(addUnit, nullptr), kOK);
    ASSERT_EQ(group->addDSP(doubleUnit, nullptr), kOK);

    // One block of 256 stereo frames, so index 511 is the right sample of the last frame.
    float out[256 * 2];
    m_System->MixBlock(out);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    EXPECT_FLOAT_EQ(out[511], 0.6f);
    // Without the doubling the expected value is 0.1 + 0.2 = 0.3.
    doubleUnit->setBypass(true);
    m_System->MixBlock(out);
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    doubleUnit->setBypass(false);

    // An inactive head silences its whole tree; the group's volume scales it.
    DSP* head;
    group->getDSPHead(&head);
    head->setActive(false);
    m_System->MixBlock(out);
    EXPECT_EQ(out[0], 0.0f);
    head->setActive(true);
    // Half of 0.6 is 0.3; the volume applies to the output of the whole chain.
    group->setVolume(0.5f);
    m_System->MixBlock(out);
    EXPECT_FLOAT_EQ(out[3], 0.3f);

    // A unit taken out joins its neighbours again.
    ASSERT_EQ(addUnit->remove(), kOK);
    // With the adding unit gone the source feeds the doubling directly: 0.1 × 2 = 0.2.
    group->setVolume(1.0f);
    m_System->MixBlock(out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    // A link that would feed a unit its own output is refused.
    EXPECT_EQ(sourceUnit->addInput(head, nullptr), kErrInvalidParam);

    // Releasing the group does not release the units added to it; the test gives those back
    // itself.
    group->release();
    for (DSP* unit : {sourceUnit, addUnit, doubleUnit})
        unit->release();
}

TEST_F(SoundKitWriterTest, TheWriterHoldsEveryMixedFrameAndTheClockCountsThem)
{
    ASSERT_EQ(m_System->setSoftwareFormat(44100, kSoundFormatPCMFloat, 0, 8, 1), kOK);
    int drivers = 0;
    ASSERT_EQ(m_System->getNumDrivers(&drivers), kOK);
    EXPECT_EQ(drivers, 1);
    uint64_t frame = 0;
    // The counter's address reaches SourceRead as its plugin data, so the variable must live until
    // the unit is released.
    DSPDescription source = Description("source", SourceRead, &frame);
    ASSERT_EQ(m_System->init(32, kInitNormal, nullptr), kOK);
    DSP* sourceUnit;
    ASSERT_EQ(m_System->createDSP(&source, &sourceUnit), kOK);
    ChannelGroup* master;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), kOK);
    {
        // Linked while the mixer runs: the frames before it are silent.
        m_System->LockMix();
        ASSERT_EQ(MixTarget(master)->addInput(sourceUnit, nullptr), kOK);
        // The clock is read under the same lock as the link. No block can be mixed in between, so
        // this is exactly the first frame that carries the signal.
        unsigned high, low;
        m_System->getDSPClock(&high, &low);
        m_FramesBefore = uint64_t(high) << 32 | low;
        m_System->UnlockMix();
    }
    const uint64_t clock = RunAndClose();
    WavFile wav;
    ASSERT_TRUE(ReadWav(m_Path, wav));
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.riffSize, 36 + wav.samples.size() * 2);
    // More than one block must have been mixed with the source, or the comparison below would
    // prove little.
    ASSERT_GT(clock, m_FramesBefore + 256);
    // The clock advances by whole blocks of 256 frames.
    EXPECT_EQ(clock % 256, 0u);
    ASSERT_EQ(wav.samples.size(), clock * 2);
    // The source was asked for exactly the frames mixed since it was linked, with none skipped or
    // made twice.
    EXPECT_EQ(frame, clock - m_FramesBefore);
    for (uint64_t i = 0; i < clock; ++i)
    {
        // Frame m_FramesBefore of the file is frame 0 of the signal. Equality is exact, since Pcm
        // applies the same clamping and rounding as is expected of the writer.
        const int16_t expected = i < m_FramesBefore ? 0 : Pcm(Signal(i - m_FramesBefore));
        ASSERT_EQ(wav.samples[2 * i], expected) << i;
        ASSERT_EQ(wav.samples[2 * i + 1], expected) << i;
    }
    sourceUnit->release();
}

TEST_F(SoundKitWriterTest, SettingsAreRefusedOnceInitializedAndTheProfilerIsNotThere)
{
    struct Case
    {
        int mode;      // speaker mode asked
        Result result; // what setSpeakerMode answers before init
    };
    // Modes 0 to 7 are the accepted range; -1 and 8 lie just outside it.
    const Case cases[] = {{-1, kErrInvalidParam}, {0, kOK}, {5, kOK}, {7, kOK}, {8, kErrInvalidParam}};
    for (const Case& c : cases)
        EXPECT_EQ(m_System->setSpeakerMode(c.mode), c.result) << c.mode;
    EXPECT_EQ(m_System->setSoftwareFormat(1000000, kSoundFormatPCMFloat, 0, 8, 1), kErrInvalidParam);
    // Asked for its network profiler the kit answers with a socket error and stays closed.
    EXPECT_EQ(m_System->init(32, kInitEnableProfile, nullptr), kErrNetSocketError);
    ChannelGroup* master = nullptr;
    // The failed init leaves the system uninitialised, which is why the normal init that follows
    // can succeed on the same object.
    EXPECT_EQ(m_System->getMasterChannelGroup(&master), kErrUninitialized);
    ASSERT_EQ(m_System->init(32, kInitNormal, nullptr), kOK);
    EXPECT_EQ(m_System->setSpeakerMode(2), kErrInitialized);
    EXPECT_EQ(m_System->setDSPBufferSize(512, 4), kErrInitialized);
    unsigned length = 0;
    int buffers = 0;
    ASSERT_EQ(m_System->getDSPBufferSize(&length, &buffers), kOK);
    // The refused 512 must leave the 256 × 4 chosen in SetUp unchanged.
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(buffers, 4);
    // Closed and started again, the same object works.
    ASSERT_EQ(m_System->close(), kOK);
    ASSERT_EQ(m_System->init(32, kInitNormal, nullptr), kOK);
    EXPECT_EQ(m_System->getMasterChannelGroup(&master), kOK);
}

TEST(SoundKitDevices, SDLsDummyDriverPlaysAndTheNoSoundOutputCountsTheClock)
{
    // Stands outside the fixture, which would set this variable; without it a new system is
    // expected to choose the device output.
    unsetenv("ORVEX_AUDIO_WAV");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    System* system;
    ASSERT_EQ(System_Create(&system), kOK);
    int output = -1;
    ASSERT_EQ(system->getOutput(&output), kOK);
    EXPECT_EQ(output, kOutputDevices);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), kOK);
    ASSERT_EQ(system->init(32, kInitNormal, nullptr), kOK);
    EXPECT_EQ(system->update(), kOK);
    system->release();
    // Taken back so that the driver choice does not reach later tests in this process.
    unsetenv("SDL_AUDIODRIVER");

    ASSERT_EQ(System_Create(&system), kOK);
    ASSERT_EQ(system->setOutput(kOutputNoSound), kOK);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), kOK);
    ASSERT_EQ(system->init(32, kInitNormal, nullptr), kOK);
    // 30 ms is time for several blocks of 256 frames at usual rates, so the clock must have moved
    // although nothing is heard.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    unsigned high = 0, low = 0;
    system->getDSPClock(&high, &low);
    EXPECT_GT(low, 0u);
    EXPECT_EQ(low % 256, 0u);
    system->release();
}
} // namespace
