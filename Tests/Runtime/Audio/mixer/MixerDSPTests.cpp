/*
 * Calls the mixer's audio callbacks directly, without a sound system, and checks the samples they
 * write and the state they leave. Fader points an effect state at channel-group data that tests
 * set and read in place, while Duck goes through the create, parameter and destroy callbacks.
 * State carries over from call to call, so the order of the blocks within a test matters. Sends
 * and receives meet in one memory block that they share by pointer.
 */
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/mixer/AudioMixerDSPs.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace audio::mixer;

namespace
{
// The state points at the data member of the same object, so a copied Fader would still drive the
// original's data.
struct Fader
{
    ChannelGroupData data{};
    OrvexAudioEffectState state{};
    explicit Fader(UInt32 flags)
    {
        data.flags = flags;
        data.SetTimeConstants(48000);
        state.effectdata = &data;
        state.samplerate = 48000;
    }
    // Takes interleaved samples and derives the frame count: eight samples on two channels make
    // four frames.
    std::vector<float> Run(const std::vector<float>& in, int channels)
    {
        std::vector<float> out(in.size());
        AudioMixerFaderProcessCallback(&state, const_cast<float*>(in.data()), out.data(),
                                       unsigned(in.size() / size_t(channels)), channels, channels);
        return out;
    }
};

// A duck created through its callbacks with the given parameters.
struct Duck
{
    OrvexAudioEffectState state{};
    // All seven parameters get their defaults first, then 0 to 3 and 5 are replaced. Parameters 4
    // and 6 keep their defaults, which is why the knee is set on its own, past the gap.
    Duck(float threshold, float ratio, float attack, float release, float knee)
    {
        state.samplerate = 48000;
        AudioMixerDuckingCreateCallback(&state);
        for (int i = 0; i < 7; ++i)
            AudioMixerDuckingSetParameterCallback(&state, i, g_DuckVolumeParameters[i].defaultval);
        const float values[5] = {threshold, ratio, attack, release};
        for (int i = 0; i < 4; ++i)
            AudioMixerDuckingSetParameterCallback(&state, i, values[i]);
        AudioMixerDuckingSetParameterCallback(&state, 5, knee);
    }
    ~Duck() { AudioMixerDuckingDestroyCallback(&state); }
    // Level (dB power) and gain (dB).
    std::pair<float, float> Readings()
    {
        float buffer[2] = {};
        AudioMixerDuckingGetFloatBufferCallback(&state, "", buffer, 2);
        return {buffer[0], buffer[1]};
    }
};
} // namespace

TEST(MixerDSPTests, TheFaderRampsOverOneBlockAndCopiesNearAGainOfOne)
{
    Fader fader(ChannelGroupData::kApplyGain);
    fader.data.currentGain = 1.0f;
    fader.data.targetGain = 0.5f;
    const std::vector<float> out = fader.Run({1, 1, 1, 1, 1, 1, 1, 1}, 2);
    // The step is (0.5 - 1) / 4 = -0.125 per frame, and the first frame still has the old gain.
    // The last frame gets 0.625; 0.5 is only reached as the gain stored for the next block.
    const float expected[4] = {1.0f, 0.875f, 0.75f, 0.625f};
    for (int f = 0; f < 4; ++f)
    {
        EXPECT_FLOAT_EQ(out[size_t(f) * 2], expected[f]) << f;
        EXPECT_FLOAT_EQ(out[size_t(f) * 2 + 1], expected[f]) << f;
    }
    EXPECT_FLOAT_EQ(fader.data.currentGain, 0.5f);
    // Within 0.001 of 1: copied, the current gain kept; a later ramp starts from it.
    fader.data.targetGain = 0.9995f;
    EXPECT_EQ(fader.Run({0.3f, -0.3f}, 2), (std::vector<float>{0.3f, -0.3f}));
    EXPECT_FLOAT_EQ(fader.data.currentGain, 0.5f);
    fader.data.targetGain = 0.25f;
    // The two-frame ramp from 0.5 to 0.25 starts at the stored 0.5. Had the copy stored its
    // target, this sample would be 0.9995.
    EXPECT_FLOAT_EQ(fader.Run({1, 1}, 1)[0], 0.5f);
    EXPECT_FLOAT_EQ(fader.data.currentGain, 0.25f);
    // Without the gain flag the block passes as it is.
    Fader still(0);
    still.data.targetGain = 0.1f;
    EXPECT_EQ(still.Run({0.5f}, 1), std::vector<float>{0.5f});
}

TEST(MixerDSPTests, TheMetersSettleInAFractionOfASecondAndHoldForTwoSeconds)
{
    Fader fader(ChannelGroupData::kMetering | ChannelGroupData::kSuspendMeasurement);
    fader.data.countdown = 1000;
    // 14400 frames, or 0.3 seconds, of full-scale stereo. That is more than the countdown of 1000
    // frames, which has to stop at 0 rather than run negative.
    std::vector<float> ones(size_t(48000 * 3 / 10) * 2, 1.0f);
    fader.Run(ones, 2);
    EXPECT_NEAR(fader.data.meters[0].meanSquare, 0.99f, 0.002f);
    EXPECT_NEAR(fader.data.GetMeasuredVULevel(8), std::sqrt(0.99f), 0.002f);
    EXPECT_NEAR(fader.data.meters[1].peak, 1.0f, 1e-6f);
    EXPECT_NEAR(fader.data.sideChainLevel, 0.99f, 0.002f);
    EXPECT_EQ(fader.data.countdown, 0);
    const float held = fader.data.meters[0].heldMeanSquare;
    // Silence: the held level stays for the hold time, then decays.
    std::vector<float> silence(size_t(48000) * 2 * 2 - 200, 0.0f);
    fader.Run(silence, 2);
    EXPECT_FLOAT_EQ(fader.data.meters[0].heldMeanSquare, held);
    EXPECT_LT(fader.data.meters[0].meanSquare, 1e-6f);
    fader.Run(std::vector<float>(size_t(48000) * 2, 0.0f), 2);
    EXPECT_LT(fader.data.meters[0].heldMeanSquare, held * 0.5f);
    // More channels than meters: only eight are metered.
    Fader wide(ChannelGroupData::kMetering);
    wide.Run(std::vector<float>(10 * 64, 0.5f), 10);
    EXPECT_GT(wide.data.meters[7].meanSquare, 0.0f);
}

TEST(MixerDSPTests, TheDuckCompressesBySideChainLevelAboveItsThreshold)
{
    struct Case
    {
        // The expected gain is -(level - threshold) * (1 - 1 / ratio): with ratio 4 and 10 dB
        // over, 10 * 0.75 = 7.5 dB come off. The 0.1 side-chain does not exceed its threshold, so
        // it loses nothing.
        float threshold, ratio, knee, sideChain, gainDB;
    };
    // A side-chain of power 1 (0 dB) is 10 dB above a -10 dB threshold: ratio 2 takes off 5 dB.
    for (const Case& c : {Case{-10, 2, 0, 1.0f, -5.0f}, Case{-10, 4, 0, 1.0f, -7.5f},
                          Case{-10, 2, 0, 0.1f, 0.0f}, Case{-20, 2, 0, 1.0f, -10.0f}})
    {
        Duck duck(c.threshold, c.ratio, 0.01f, 0.05f, c.knee);
        std::vector<float> sideChain(4096, c.sideChain), in(4096, 0.01f), out(4096);
        duck.state.sidechainbuffer = sideChain.data();
        // 24 blocks of 2048 frames last just over a second, which gives the smoothed level time to
        // settle before it is read.
        for (int block = 0; block < 24; ++block)
            AudioMixerDuckingProcessCallback(&duck.state, in.data(), out.data(), 2048, 2, 2);
        EXPECT_NEAR(duck.Readings().second, c.gainDB, 0.1f)
            << c.threshold << " " << c.ratio << " " << c.sideChain;
        EXPECT_NEAR(20.0f * std::log10(out.back() / in.back()), c.gainDB, 0.1f);
    }
    // Attack 0 follows a rise at once; a fresh duck reports negative infinity.
    Duck instant(-10, 2, 0, 0.3f, 0);
    EXPECT_EQ(instant.Readings().first, -INFINITY);
    std::vector<float> sideChain(2, 1.0f), in(2, 0.0f), out(2);
    instant.state.sidechainbuffer = sideChain.data();
    AudioMixerDuckingProcessCallback(&instant.state, in.data(), out.data(), 1, 2, 2);
    EXPECT_NEAR(instant.Readings().first, 0.0f, 1e-4f);
    // Unknown parameters are ignored.
    EXPECT_EQ(AudioMixerDuckingSetParameterCallback(&instant.state, 9, 5.0f), 0);
}

TEST(MixerDSPTests, SendsAndReceivesMeetInTheirSideChainSlices)
{
    // Two receive slices; the send feeds the second.
    std::vector<float> memory(size_t(kAudioSideChainBufferFloats) * 2, 0.0f);
    EffectMemory sendMemory{};
    sendMemory.wetLevel = 0.5f;
    OrvexAudioEffectState send{}, first{}, second{};
    send.effectdata = &sendMemory;
    send.sidechainbuffer = memory.data() + kAudioSideChainBufferFloats;
    first.sidechainbuffer = memory.data();
    second.sidechainbuffer = send.sidechainbuffer;
    std::vector<float> in = {0.2f, -0.4f, 0.6f, 0.8f}, out(4), heard(4);
    // The send runs before the receives because they read what it left in the slice.
    AudioMixerSendProcessCallback(&send, in.data(), out.data(), 2, 2, 2);
    EXPECT_EQ(out, in);
    AudioMixerReceiveProcessCallback(&first, in.data(), heard.data(), 2, 2, 2);
    EXPECT_EQ(heard, in);
    // The slice holds half the input, so input plus slice gives 1.5 times: 0.2 + 0.1 = 0.3.
    AudioMixerReceiveProcessCallback(&second, in.data(), heard.data(), 2, 2, 2);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(heard[i], in[i] * 1.5f) << i;
    // A block longer than a slice holds sends only what fits.
    std::vector<float> wide(size_t(kAudioSideChainBufferFloats) + 64, 1.0f), wideOut(wide.size());
    std::fill(memory.begin(), memory.end(), 0.0f);
    // The send's slice is the last in memory, so writing all of the 64 extra samples would run off
    // the end. The last float in reach gets 1 * 0.5, and the first slice stays 0.
    AudioMixerSendProcessCallback(&send, wide.data(), wideOut.data(), unsigned(wide.size() / 8), 8, 8);
    EXPECT_EQ(memory.back(), 0.5f);
    EXPECT_EQ(memory[kAudioSideChainBufferFloats - 1], 0.0f);
}

TEST(MixerDSPTests, TheMixersEffectsAreEngineDefinitions)
{
    const OrvexAudioEffectDefinition duck = MakeMixerEffectDefinition(kMixerEffectDuckVolume);
    EXPECT_STREQ(duck.name, "Duck Volume");
    EXPECT_EQ(duck.flags, UInt64(OrvexAudioEffectDefinitionFlags_IsSideChainTarget));
    EXPECT_EQ(duck.numparameters, 7u);
    EXPECT_EQ(duck.structsize, sizeof(OrvexAudioEffectDefinition));
    EXPECT_EQ(duck.paramdefs[6].displayscale, 100.0f);
    EXPECT_STREQ(MakeMixerEffectDefinition(kMixerEffectReceive).name, "Receive");
    EXPECT_EQ(MakeMixerEffectDefinition(kMixerEffectSend).flags, 0u);
    EXPECT_STREQ(MakeMixerEffectDefinition(kMixerEffectVUFader).name, "VUFader");
    // The embedded fader runs the same function that the Fader tests above call directly.
    EXPECT_EQ(MakeMixerEffectDefinition(kMixerEffectEmbeddedFader).process, &AudioMixerFaderProcessCallback);
}
