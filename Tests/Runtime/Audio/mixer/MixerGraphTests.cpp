/*
 * Builds small mixers on a sound kit that is mixed block by block, and checks group routing,
 * effect set-up, snapshot transitions and suspension. The fixture creates the system and a looping
 * tone, Build makes the constant and then the memory from it, and Destroy undoes both in reverse.
 * UpdateAudioMixerMemory moves the control side by the time step a test passes in, while Mix moves
 * the audio by whole blocks, so tests that need both call them in turn. Expected errors are looked
 * up in the list of recorded errors.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Tests/Runtime/Audio/mixer/MixerTestConstant.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace audio::mixer;
using namespace mixertest;

namespace
{
// Serves both as the kit's block size and as the frame count Mix reads per block; the two must
// agree.
const int kBlock = 1024;

// A kit mixed block by block, a mixer built on it and a looping 440 Hz tone to route.
class MixerKitTest : public ErrorRecordingTest
{
  protected:
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        FMOD::System_Create(&m_System);
        m_System->setOutput(FMOD::kOutputStepped);
        m_System->setDSPBufferSize(kBlock, 4);
        m_System->setSoftwareFormat(48000, FMOD::kSoundFormatPCMFloat, 0, 2, 1);
        ASSERT_EQ(m_System->init(32, FMOD::kInitNormal, nullptr), FMOD::kOK);
        // 4800 samples are 0.1 seconds, exactly 44 periods of 440 Hz, so the loop has no jump at
        // its seam.
        std::vector<float> samples(4800);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * std::sin(float(i) * 2.0f * float(M_PI) * 440.0f / 48000.0f);
        FMOD::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        info.length = samples.size() * sizeof(float);
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD::kSoundFormatPCMFloat;
        ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(samples.data()),
                                        FMOD::kModeOpenMemory | FMOD::kModeOpenRaw | FMOD::kModeLoopNormal |
                                            FMOD::kMode2D | FMOD::kModeCreateSample,
                                        &info, &m_Sound),
                  FMOD::kOK);
    }
    // The mixer goes first, then the sound, and the system last, since the first two were made on
    // it.
    void TearDown() override
    {
        Destroy();
        if (m_Sound != nullptr)
            m_Sound->release();
        m_System->release();
        ErrorRecordingTest::TearDown();
    }
    void Build(const std::vector<SnapshotSpec>& snapshots, const std::vector<EffectSpec>& effects = {},
               UInt32 sideChains = 0, bool suspend = false)
    {
        m_Constant = MakeConstant(m_Allocator, snapshots, effects, sideChains);
        m_Memory = CreateAudioMixerMemory(*m_Constant, m_System, m_Allocator, 0, suspend);
        ASSERT_NE(m_Memory, nullptr);
    }
    // A test may call this early: the pointers are cleared, so the call from TearDown then does
    // nothing. The memory goes before the constant because its destruction is still handed the
    // constant.
    void Destroy()
    {
        if (m_Constant == nullptr)
            return;
        DestroyAudioMixerMemory(m_Memory, *m_Constant, m_System, m_Allocator);
        DestroyAudioMixerConstant(m_Constant, m_Allocator);
        m_Memory = nullptr;
        m_Constant = nullptr;
    }
    // Looks the group up by GUID on each call instead of keeping it, so the result changes once
    // the group is muted.
    FMOD::ChannelGroup* Group(UInt32 g) { return FindChannelGroup(*m_Constant, *m_Memory, m_Constant->groupGUIDs[g]); }
    // Starts the voice paused and unpauses it only after it has joined the group, so no sample is
    // heard on another route.
    FMOD::Channel* Play(FMOD::ChannelGroup* group)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(m_System->playSound(-1, m_Sound, true, &channel), FMOD::kOK);
        channel->setChannelGroup(group);
        channel->setPaused(false);
        return channel;
    }
    // The left channel of the next frames.
    std::vector<float> Mix(int frames)
    {
        // Rounds up to whole blocks: asking for 1500 frames gives 2048.
        std::vector<float> left, block(size_t(kBlock) * 2);
        while (int(left.size()) < frames)
        {
            m_System->MixBlock(block.data());
            for (int f = 0; f < kBlock; ++f)
                left.push_back(block[size_t(f) * 2]);
        }
        return left;
    }
    // Measures from begin on, so callers can leave out the blocks where gains still ramp.
    static double RMS(const std::vector<float>& x, size_t begin)
    {
        double sum = 0;
        for (size_t i = begin; i < x.size(); ++i)
            sum += double(x[i]) * x[i];
        return std::sqrt(sum / double(x.size() - begin));
    }
    static int CountLogs(const std::string& part)
    {
        int n = 0;
        for (const std::string& error : s_Errors)
            n += error.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    static bool HasLog(const std::string& part) { return CountLogs(part) > 0; }
    FMOD::ChannelGroup* FXUseVol()
    {
        FMOD::ChannelGroup* master = nullptr;
        m_System->getMasterChannelGroup(&master);
        return master;
    }

    FMOD::System* m_System = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    MallocAllocator m_Allocator;
    AudioMixerConstant* m_Constant = nullptr;
    AudioMixerMemory* m_Memory = nullptr;
};

class MixerGraphTests : public MixerKitTest
{
};
class MixerUpdateTests : public MixerKitTest
{
};

std::string GroupName(FMOD::ChannelGroup* group)
{
    char name[64] = {};
    if (group != nullptr)
        group->getName(name, sizeof(name));
    return name;
}

std::string UnitName(FMOD::DSP* dsp)
{
    char name[32] = {};
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    return name;
}

// The units of a group from its head down to the unit the voices mix into.
std::vector<std::string> Chain(FMOD::ChannelGroup* group)
{
    std::vector<std::string> names;
    FMOD::DSP* unit = nullptr;
    group->getDSPHead(&unit);
    int inputs = 0;
    // The head itself is not listed, so the first name is the unit directly behind it, nearest the
    // output. The walk follows input 0 alone and ends at a unit without inputs.
    while (unit->getNumInputs(&inputs) == FMOD::kOK && inputs > 0)
    {
        unit->getInput(0, &unit, nullptr);
        names.push_back(UnitName(unit));
    }
    return names;
}
} // namespace

TEST_F(MixerGraphTests, GroupsHangUnderTheMutedGroupUntilRoutedAndMusicAtMinus6dBHalvesTheAmplitude)
{
    // Value 2 is Music's volume: -6 dB is 10^(-6/20), about 0.501.
    Build({{"Snapshot", {0.0f, 1.0f, -6.0f, 1.0f}}});
    FMOD::ChannelGroup* master = Group(0);
    FMOD::ChannelGroup* music = Group(1);
    EXPECT_EQ(GroupName(master), "Master");
    EXPECT_EQ(GroupName(music), "Music");
    FMOD::ChannelGroup* parent = nullptr;
    master->getParentGroup(&parent);
    EXPECT_EQ(GroupName(parent), "MuteGroup");
    music->getParentGroup(&parent);
    EXPECT_EQ(parent, master);
    // Each group ends in its fader.
    ASSERT_FALSE(Chain(music).empty());
    EXPECT_EQ(Chain(music)[0], "VUFader");

    FMOD::Channel* voice = Play(music);
    EXPECT_LT(RMS(Mix(kBlock * 4), 0), 1e-6) << "a mixer not routed yet is silent";
    AssignOutputGroup(*m_Constant, *m_Memory, FXUseVol());
    // The first two blocks are left out of both measurements, as the fader needs a block to reach
    // its gain.
    const double through = RMS(Mix(kBlock * 12), kBlock * 2);
    voice->stop();
    Destroy();
    Play(FXUseVol());
    const double direct = RMS(Mix(kBlock * 12), kBlock * 2);
    ASSERT_GT(direct, 0.1);
    EXPECT_NEAR(through / direct, 0.5011, 0.005);
}

TEST_F(MixerGraphTests, EffectsTheirSideChainsAndTheFailuresTheyReport)
{
    // Music: an embedded fader (no end fader then), two receives, a send into the second, a send
    // with no target, a kit type the kit lacks, a plug-in that is not loaded.
    Build({{"Snapshot", {0.0f, 1.0f, 0.0f, 1.0f, 0.0f}}},
          {{kEffectEmbeddedFader, 1},
           {kEffectReceive, 0},
           {kEffectReceive, 0},
           {kEffectSend, 1, 2, 4},
           {kEffectSend, 1},
           {999, 0},
           {kEffectFirstPlugin, 0}},
          2);
    // Effects keep the order of the specs. The second field of a spec is the group, so both
    // receives sit on group 0, while the embedded fader and the sends are on group 1.
    const EffectMemory* e = m_Memory->effects;
    EXPECT_EQ(e[1].sideChainBuffer, m_Memory->sideChainMemory);
    EXPECT_NE(e[2].sideChainBuffer, e[1].sideChainBuffer);
    EXPECT_EQ(e[3].sideChainBuffer, e[2].sideChainBuffer) << "a send writes into its receive's slice";
    EXPECT_EQ(e[4].dsp, nullptr);
    EXPECT_EQ(e[5].dsp, nullptr);
    EXPECT_EQ(e[6].dsp, nullptr);
    EXPECT_EQ(m_Memory->groupEndFaders[1], nullptr);
    EXPECT_NE(m_Memory->groupEndFaders[0], nullptr);
    // The later effect lies nearer the output: of Music's effects only the fader and the send with
    // a target have units, and the send comes first.
    EXPECT_EQ(Chain(Group(1))[0], "Send");
    EXPECT_EQ(Chain(Group(1))[1], "EmbeddedFader");
    EXPECT_EQ(Chain(Group(0))[0], "VUFader");
    EXPECT_TRUE(HasLog("Could not initialise internal audio effect"));
    EXPECT_TRUE(HasLog("AudioMixer: Instantiation of DSP effect of type 999 failed."));
    EXPECT_TRUE(HasLog("Audio effect Missing Box could not be found."));
    EXPECT_EQ(CountLogs("Instantiation of DSP effect"), 1) << "the send without a target and the plug-in say nothing of it";
    EXPECT_FALSE(GetFloatBuffer(*m_Constant, *m_Memory, m_Constant->effectGUIDs[1], "", nullptr, 0));

    // A send at 0 dB is not bypassed; at -80 dB (wet level 0) it is.
    bool bypass = true;
    e[3].dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    SetExposedProperty(*m_Memory, 0, 0.0f); // the exposed one is Music's volume, not the send level
    // The snapshot is edited in place and entered with duration 0, so an update with a zero time
    // step is enough to reach -80 dB, where the gain is exactly 0.
    m_Constant->snapshots[0].values[4] = -80.0f;
    TransitionToSnapshot(*m_Memory, 0, 0.0f);
    m_Memory->previousValues[4] = 0.0f;
    UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.0f, m_System, 0.0f);
    EXPECT_EQ(e[3].wetLevel, 0.0f);
    e[3].dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);

    // Muting a group hands out the muted group for it alone.
    SetResultingMuteState(*m_Constant, *m_Memory, 1, true);
    EXPECT_EQ(Group(1), m_Memory->muteGroup);
    EXPECT_EQ(GroupName(Group(0)), "Master");
    DestroyAudioMixerMemory(nullptr, *m_Constant, m_System, m_Allocator);
}

TEST_F(MixerGraphTests, AnEffectsWetLevelSplitsItsInputAndTheDryPathTakesTheRestAtUnity)
{
    // A kit echo on Music with its wet level in value 4 at -6 dB.
    Build({{"Snapshot", {0.0f, 1.0f, 0.0f, 1.0f, -6.0f}}}, {{FMOD::kDSPTypeEcho, 1, kNoIndex, 4}});
    const EffectMemory& echo = m_Memory->effects[0];
    ASSERT_NE(echo.wetConnection, nullptr);
    ASSERT_NE(echo.dryConnection, nullptr);
    float wet = 0.0f, dry = 0.0f;
    echo.wetConnection->getMix(&wet);
    echo.dryConnection->getMix(&dry);
    // At about 0.501 wet, the dry path gets about 0.499. Converting 0.501 from decibels once more
    // would give about 1.059 and a dry mix below zero.
    EXPECT_NEAR(wet, 0.5012f, 0.002f);
    EXPECT_NEAR(echo.wetLevel, wet, 1e-6f);
    // The wet level is a gain already: the dry path is 1 - w, not that gain converted again.
    EXPECT_NEAR(dry, 1.0f - wet, 1e-6f);
}

TEST(MixerDecibelTests, FastExp2AndTheDecibelRules)
{
    EXPECT_FLOAT_EQ(FastExp2(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(FastExp2(3.0f), 8.0f);
    EXPECT_NEAR(FastExp2(0.5f), std::sqrt(2.0f), 0.008f);
    EXPECT_NEAR(FastExp2(-2.5f), std::pow(2.0f, -2.5f), 0.001f);
    EXPECT_FLOAT_EQ(FastExp2(-1000.0f), FastExp2(-127.0f));
    EXPECT_EQ(DecibelToGain(-80.0f), 0.0f);
    EXPECT_EQ(DecibelToGain(-200.0f), 0.0f);
    EXPECT_FLOAT_EQ(DecibelToGain(0.0f), 1.0f);
    EXPECT_NEAR(DecibelToGain(-6.0f), 0.5011f, 0.002f);
    // Power has no cut-off at -80 dB, unlike gain: 10^(-80/10) = 1e-8. The suspend test passes
    // this value as its threshold.
    EXPECT_NEAR(DecibelToPower(-80.0f), 1e-8f, 1e-10f);
}

TEST_F(MixerUpdateTests, TransitionsFollowTheirCurvesAndOverridesHoldThroughThem)
{
    // Values: 0 linear, 1 type 4, 2 type 5 (also the exposed one), 3 an unknown type, 4 smooth step.
    Build({{"A", {0, 0, 0, 0, 0}}, {"B", {-8, 8, -8, 8, 8}, {4, 5, 77, 1}, {1, 2, 3, 4}}});
    TransitionToSnapshot(*m_Memory, 1, 2.0f);
    // A step is 0.5 of 2 seconds, so progress goes 0.25, 0.5, 0.75, 1. Type 4 jumps at the start,
    // type 5 only at the end, and the unknown type 77 acts as linear. Smooth step is t * t * (3 -
    // 2 * t): at 0.25 that is 0.0625 * 2.5 = 0.15625.
    const float expected[4][5] = {{-2, 8, 0, 2, 8 * 0.15625f},
                                  {-4, 8, 0, 4, 4},
                                  {-6, 8, 0, 6, 8 * 0.84375f},
                                  {-8, 8, -8, 8, 8}};
    for (int step = 0; step < 4; ++step)
    {
        UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.5f, m_System, 0.0f);
        EXPECT_FLOAT_EQ(m_Memory->transitionProgress, 0.25f * float(step + 1));
        for (int p = 0; p < 5; ++p)
            EXPECT_NEAR(GetLiveValue(*m_Memory, p), expected[step][p], 1e-5f) << "step " << step << " value " << p;
    }
    // Re-targeting the running snapshot only changes the speed; a duration of 0 lands at once.
    TransitionToSnapshot(*m_Memory, 0, 0.0f);
    UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.0f, m_System, 0.0f);
    EXPECT_EQ(GetLiveValue(*m_Memory, 1), 0.0f);

    TransitionToSnapshot(*m_Memory, 1, 2.0f);
    SetExposedProperty(*m_Memory, 0, -3.0f);
    for (int step = 0; step < 2; ++step)
    {
        UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.5f, m_System, 0.0f);
        EXPECT_EQ(GetExposedPropertyValue(*m_Memory, 0), -3.0f);
    }
    // Re-targeting the running snapshot keeps the progress of two quarter steps; a restart would
    // show 0.
    TransitionToSnapshot(*m_Memory, 1, 4.0f);
    EXPECT_FLOAT_EQ(m_Memory->transitionProgress, 0.5f);
    ClearExposedProperty(*m_Memory, 0);
    UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.0f, m_System, 0.0f);
    EXPECT_EQ(GetExposedPropertyValue(*m_Memory, 0), 0.0f) << "type 5 holds its start until the end";
    EXPECT_FLOAT_EQ(GetLiveValue(*m_Memory, 0), -4.0f);
}

TEST_F(MixerUpdateTests, WeightedMixesAndTheExposedStore)
{
    Build({{"A", {0, 4, -8, 1}}, {"B", {-20, 8, 0, 2}}});
    const int indices[2] = {0, 1};
    const float weights[2] = {1.0f, 3.0f};
    // Weights are divided by their sum: 1 and 3 become 0.25 and 0.75, so value 0 is 0.25 * 0 +
    // 0.75 * -20 = -15.
    SetWeightedMix(*m_Constant, *m_Memory, indices, weights, 2, 0.0f);
    UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.0f, m_System, 0.0f);
    const float a[4] = {0, 4, -8, 1}, b[4] = {-20, 8, 0, 2};
    for (int p = 0; p < 4; ++p)
        EXPECT_FLOAT_EQ(GetLiveValue(*m_Memory, p), 0.25f * a[p] + 0.75f * b[p]);
    const float none[2] = {0.0f, -1.0f};
    // With no weight above zero there is nothing to mix and no usable sum to divide by; value 1 is
    // expected at 0, not at the 7 of the last mix.
    SetWeightedMix(*m_Constant, *m_Memory, indices, none, 2, 0.0f);
    UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.0f, m_System, 0.0f);
    EXPECT_EQ(GetLiveValue(*m_Memory, 1), 0.0f);

    float values[1] = {5.0f};
    EXPECT_FALSE(SetExposedParameterValues(*m_Constant, values, 2, *m_Memory));
    EXPECT_TRUE(SetExposedParameterValues(*m_Constant, values, 1, *m_Memory));
    values[0] = 0;
    EXPECT_TRUE(CopyExposedParameterValues(*m_Constant, *m_Memory, values, 1));
    EXPECT_EQ(values[0], 5.0f);
    ClearExposedParameterValues(*m_Constant, *m_Memory);
    EXPECT_TRUE(CopyExposedParameterValues(*m_Constant, *m_Memory, values, 1));
    // A cleared entry reads back as the marker, while GetExposedPropertyValue gives the snapshot's
    // value in that case.
    EXPECT_EQ(values[0], UNINITIALIZED_SNAPSHOT);
}

TEST_F(MixerUpdateTests, AFadeToMinus80dBEndsInExactZeros)
{
    Build({{"Loud", {0, 1, 0, 1}}, {"Off", {0, 1, -80, 1}}});
    AssignOutputGroup(*m_Constant, *m_Memory, FXUseVol());
    Play(Group(1));
    Mix(kBlock * 2);
    TransitionToSnapshot(*m_Memory, 1, 1.0f);
    // Ten updates of 0.1 cover the one-second fade, with five blocks, about 0.107 seconds of
    // audio, mixed after each so the fader reaches its target.
    for (int frame = 0; frame < 10; ++frame)
    {
        UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.1f, m_System, 0.0f);
        Mix(kBlock * 5);
    }
    EXPECT_EQ(m_Memory->groupEndFaderData[1].targetGain, 0.0f);
    Mix(kBlock);
    // The comparison is exact because -80 dB is a gain of 0, which leaves nothing of the tone.
    for (float x : Mix(kBlock * 4))
        ASSERT_EQ(x, 0.0f);
}

TEST_F(MixerUpdateTests, AnIdleMixerSuspendsAtCreationAndAgainASecondAfterTheLastVoice)
{
    Build({{"Snapshot", {0, 1, 0, 1}}}, {}, 0, true);
    AssignOutputGroup(*m_Constant, *m_Memory, FXUseVol());
    EXPECT_TRUE(IsSuspended(*m_Memory));
    const float threshold = DecibelToPower(-80.0f);
    FMOD::Channel* voice = Play(Group(1));
    SetSuspended(*m_Memory, false);
    EXPECT_FALSE(IsSuspended(*m_Memory));
    for (int frame = 0; frame < 5; ++frame)
    {
        UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.02f, m_System, threshold);
        Mix(kBlock);
    }
    // Loud input puts the countdown back to one second, and the block just mixed takes off 1024,
    // leaving 46976. Without that it would be down by all five blocks.
    EXPECT_EQ(m_Memory->groupEndFaderData[0].countdown, 48000 - kBlock);
    voice->stop();
    m_System->update();
    int frames = 0;
    while (!IsSuspended(*m_Memory) && frames < 48000 * 3)
    {
        UpdateAudioMixerMemory(*m_Constant, *m_Memory, 0.02f, m_System, threshold);
        Mix(kBlock);
        frames += kBlock;
    }
    EXPECT_TRUE(IsSuspended(*m_Memory));
    // Time is counted in mixed frames: at least the one-second countdown, at most 1.2 seconds.
    EXPECT_GE(frames, 48000);
    EXPECT_LE(frames, 57600);
}
