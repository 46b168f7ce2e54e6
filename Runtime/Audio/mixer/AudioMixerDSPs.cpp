/*
 * Implements the mixer's built-in effects as callbacks over interleaved float blocks, and builds
 * the definitions that expose them. Send adds its scaled input to a side-chain buffer; Receive
 * mixes that buffer into its signal, while Duck Volume uses it only to steer its gain, so both see
 * what has been added by the time they run. The fader ramps a group's gain and then measures its
 * own output. State lives behind effectdata: the duck allocates and frees its own, whereas the
 * fader and Send use structures supplied to them.
 */
#include "Runtime/Audio/mixer/AudioMixerDSPs.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio
{
namespace mixer
{
namespace
{
// Added at each smoothing or decay step so that values fading towards silence settle just above
// zero instead of becoming denormal floats, which many processors handle slowly.
const float kDenormalGuard = 1e-16f;

// Side-chain buffers hold 8 channels of the longest block: a block's samples beyond are left out.
size_t SideChainSamples(unsigned length, int channels)
{
    // The product is taken in size_t so it cannot wrap in 32 bits, and a negative channel count
    // yields 0 samples.
    return std::min(size_t(length) * size_t(std::max(channels, 0)), size_t(kAudioSideChainBufferFloats));
}

// The duck's state: detector level (power), current gain, then its parameters.
enum
{
    kDuckLevel,
    kDuckGain,
    // From here the slots follow the order of g_DuckVolumeParameters, because the setter adds the
    // parameter index to this one. Change both together.
    kDuckThreshold,
    kDuckRatio,
    kDuckAttack,
    kDuckRelease,
    kDuckMakeUp,
    kDuckKnee,
    kDuckSideChainMix,
    kDuckStateFloats = 16,
};

// A held level follows the level while it rises, stays for the hold time, then decays.
void Hold(float level, float& held, SInt32& counter, const ChannelGroupData& data)
{
    // With a holdTime of 3, the three calls after a rise keep the value and the fourth starts the
    // decay. If the decay takes it below the level, the next call lifts it again.
    if (level > held)
    {
        held = level;
        counter = data.holdTime;
    }
    else if (--counter < 0)
        held = held * data.holdDecay + kDenormalGuard;
}

// Slots 0 to 7 meter one channel each and slot 8 takes the loudest of them. Channels past the
// eighth are not metered, yet the full count is still the stride between frames.
void Meter(ChannelGroupData& data, const float* x, unsigned frames, int channels)
{
    const int metered = std::min(channels, 8);
    ChannelGroupData::Meter& all = data.meters[8];
    if (channels <= 0)
    {
        // Only the combined meter is zeroed; the channel meters keep their last values.
        all.peak = all.heldPeak = all.meanSquare = all.heldMeanSquare = 0.0f;
        return;
    }
    for (unsigned f = 0; f < frames; ++f)
    {
        float maxMS = 0, maxHeld = 0;
        for (int c = 0; c < metered; ++c)
        {
            ChannelGroupData::Meter& m = data.meters[c];
            const float v = x[size_t(f) * size_t(channels) + size_t(c)];
            // Moves a fraction vuCoefficient of the way to the squared sample. At 0.1, a steady
            // 1.0 after silence gives 0.1, then 0.19.
            m.meanSquare = m.meanSquare + (v * v - m.meanSquare) * data.vuCoefficient + kDenormalGuard;
            Hold(m.meanSquare, m.heldMeanSquare, m.meanSquareHold, data);
            maxMS = std::max(maxMS, m.meanSquare);
            maxHeld = std::max(maxHeld, m.heldMeanSquare);
        }
        // Overwritten each frame, so after the block it holds the last frame's maximum across
        // channels, not the block's.
        all.meanSquare = maxMS;
        all.heldMeanSquare = maxHeld;
    }
    for (unsigned f = 0; f < frames; ++f)
    {
        float maxPeak = 0, maxHeld = 0;
        for (int c = 0; c < metered; ++c)
        {
            ChannelGroupData::Meter& m = data.meters[c];
            float e = std::fabs(x[size_t(f) * size_t(channels) + size_t(c)]);
            // A peak rises at once and otherwise shrinks by peakRelease each frame: with 0.5, a
            // peak of 1 followed by silence reads 0.5, then 0.25.
            if (e < m.peak)
                e = m.peak * data.peakRelease + kDenormalGuard;
            m.peak = e;
            Hold(e, m.heldPeak, m.peakHold, data);
            maxPeak = std::max(maxPeak, m.peak);
            maxHeld = std::max(maxHeld, m.heldPeak);
        }
        all.peak = maxPeak;
        all.heldPeak = maxHeld;
    }
}

// Returns the per-sample step that leaves 1% of a difference after the given time. Channels count
// because the duck advances one detector over every interleaved sample: 0.1 s at 48000 Hz in
// stereo is 9600 steps, a factor of about 0.00048. A zero time gives 1, an immediate jump.
float TimeFactor(float seconds, float rate, int channels)
{
    const float product = seconds * rate * float(channels);
    return product > 0.0f ? 1.0f - std::pow(0.01f, 1.0f / product) : 1.0f;
}

OrvexAudioEffectDefinition EngineDefinition(const char* name)
{
    OrvexAudioEffectDefinition definition;
    // Zeroing leaves every callback not assigned later null and, with the shortened copy below,
    // keeps the name terminated.
    std::memset(&definition, 0, sizeof(definition));
    definition.structsize = sizeof(OrvexAudioEffectDefinition);
    definition.paramstructsize = sizeof(OrvexAudioParameterDefinition);
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}
} // namespace

OrvexAudioParameterDefinition g_DuckVolumeParameters[7] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f,
     1.0f},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f},
    {"Sidechain Mix", "%",
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.",
     0.0f, 1.0f, 1.0f, 100.0f, 1.0f},
};

// Flags and target are read once, so one block works with a single choice of both.
int AudioMixerFaderProcessCallback(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                                   int, int outChannels)
{
    ChannelGroupData& data = *static_cast<ChannelGroupData*>(state->effectdata);
    const size_t channels = size_t(std::max(outChannels, 0));
    const size_t samples = size_t(length) * channels;
    const UInt32 flags = data.flags;
    const float target = data.targetGain;
    // A target within 0.001 of unity counts as unity, and the block is then copied only if the
    // buffers differ.
    if ((flags & ChannelGroupData::kApplyGain) == 0 || std::fabs(target - 1.0f) < 0.001f)
    {
        if (in != out)
            std::memcpy(out, in, samples * sizeof(float));
    }
    else
    {
        float gain = data.currentGain;
        // The gain moves in a straight line over the block to avoid a click. From 1 to 0.5 in 4
        // frames the factors are 1, 0.875, 0.75 and 0.625, and the stored 0.5 opens the next
        // block. An empty block must not divide by its length.
        const float step = length > 0 ? (target - gain) / float(length) : 0.0f;
        for (unsigned f = 0; f < length; ++f)
        {
            for (size_t c = 0; c < channels; ++c)
                out[size_t(f) * channels + c] = in[size_t(f) * channels + c] * gain;
            gain += step;
        }
        data.currentGain = length > 0 ? gain : data.currentGain;
    }
    // Metering reads the output, so the values include the fader's gain.
    if ((flags & ChannelGroupData::kMetering) != 0)
        Meter(data, out, length, outChannels);
    if ((flags & ChannelGroupData::kSuspendMeasurement) != 0)
    {
        // Smooths the squared sample of each frame's loudest channel into one level for the whole
        // group.
        for (unsigned f = 0; f < length; ++f)
        {
            float m = 0;
            for (size_t c = 0; c < channels; ++c)
                m = std::max(m, std::fabs(out[size_t(f) * channels + c]));
            data.sideChainLevel =
                data.sideChainLevel + (m * m - data.sideChainLevel) * data.vuCoefficient + kDenormalGuard;
        }
        // Counts in frames and stops at zero: 1000 with blocks of 512 goes to 488, then 0.
        if (data.countdown > 0)
            data.countdown = std::max(0, data.countdown - SInt32(length));
    }
    return 0;
}

// A failed allocation still returns 0 and leaves effectdata null; the other duck callbacks accept
// that, and processing then passes the signal through.
int AudioMixerDuckingCreateCallback(OrvexAudioEffectState* state)
{
    float* duck = static_cast<float*>(ORVEX_MALLOC(kMemAudio, sizeof(float) * kDuckStateFloats));
    if (duck != nullptr)
        std::fill(duck, duck + kDuckStateFloats, 0.0f);
    state->effectdata = duck;
    return 0;
}

int AudioMixerDuckingDestroyCallback(OrvexAudioEffectState* state)
{
    ORVEX_FREE(kMemAudio, state->effectdata);
    state->effectdata = nullptr;
    return 0;
}

int AudioMixerDuckingSetParameterCallback(OrvexAudioEffectState* state, int index, float value)
{
    // Indices 0 to 6 land in slots 2 to 8. Others are ignored, which protects the level and gain
    // at the front.
    float* duck = static_cast<float*>(state->effectdata);
    if (duck != nullptr && index >= 0 && index <= 6)
        duck[kDuckThreshold + index] = value;
    return 0;
}

int AudioMixerDuckingGetFloatBufferCallback(OrvexAudioEffectState* state, const char*, float* buffer, int)
{
    const float* duck = static_cast<const float*>(state->effectdata);
    if (duck == nullptr || buffer == nullptr)
        return 0;
    // The level is a power and the gain an amplitude, hence 10 and 20: a level of 0.01 reads -20
    // dB, a gain of 0.5 about -6 dB. The buffer needs room for two floats.
    buffer[0] = 10.0f * log10f(duck[kDuckLevel]);
    buffer[1] = 20.0f * log10f(duck[kDuckGain]);
    return 0;
}

int AudioMixerDuckingProcessCallback(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                                     int inChannels, int)
{
    float* duck = static_cast<float*>(state->effectdata);
    const size_t samples = size_t(length) * size_t(std::max(inChannels, 0));
    if (duck == nullptr)
    {
        if (in != out)
            std::memcpy(out, in, samples * sizeof(float));
        return 0;
    }
    const float rate = float(state->samplerate);
    const float attack = TimeFactor(duck[kDuckAttack], rate, inChannels);
    const float release = TimeFactor(duck[kDuckRelease], rate, inChannels);
    // Turns the threshold into a factor on power, so that a level exactly at the threshold gives q
    // = 1: for -10 dB the factor is 10, and a level of 0.1 becomes 1.
    const float thresholdScale = powf(10.0f, -0.1f * duck[kDuckThreshold]);
    // The knee reaches equally far to both sides of the threshold: 10 dB gives 0.1, so it spans q
    // from 0.1 to 10.
    const float kneeStart = powf(10.0f, -0.1f * duck[kDuckKnee]);
    const float makeUp = powf(10.0f, 0.05f * duck[kDuckMakeUp]);
    // Keeps the knee formula from dividing by zero when the knee is 0.
    const float kneeWidth = duck[kDuckKnee] > 0.0f ? duck[kDuckKnee] : 1.0f;
    // The half converts a power ratio to an amplitude gain. Ratio 2 gives -0.25, so 20 dB over the
    // threshold (q = 100) yields a gain of 0.316, or -10 dB. A ratio below 1 makes the exponent
    // positive and raises the gain instead.
    const float exponent = (1.0f / duck[kDuckRatio] - 1.0f) * 0.5f;
    const float mix = duck[kDuckSideChainMix];
    const float* sideChain = state->sidechainbuffer;
    const size_t sideChainSamples = SideChainSamples(length, inChannels);
    float level = duck[kDuckLevel], gain = duck[kDuckGain];
    for (size_t i = 0; i < samples; ++i)
    {
        const float x = in[i];
        const float s = sideChain != nullptr && i < sideChainSamples ? sideChain[i] : 0.0f;
        // Mix 0 listens to the input alone, 1 to the side chain alone. Where the side chain has no
        // sample it counts as silence.
        const float d = (s - x) * mix + x;
        const float p = d * d + 1e-11f;
        // A rising power uses the attack factor and a falling one the release factor.
        level = level + (p - level) * (p > level ? attack : release) + kDenormalGuard;
        const float q = level * thresholdScale;
        if (q < kneeStart)
            gain = makeUp;
        else if (q >= 1.0f / kneeStart)
            gain = powf(q, exponent) * makeUp;
        else
        {
            // e runs from 0 at the knee's start to twice the knee at its end, where the square
            // meets the power curve above, so the gain does not jump. With a knee of 10 and ratio
            // 2, a level at the threshold gets about -1.25 dB.
            const float e = 10.0f * log10f(q) + duck[kDuckKnee];
            gain = powf(10.0f, (exponent * 0.025f / kneeWidth) * e * e) * makeUp;
        }
        out[i] = x * gain;
    }
    duck[kDuckLevel] = level;
    duck[kDuckGain] = gain;
    return 0;
}

int AudioMixerSendProcessCallback(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                                  int inChannels, int)
{
    const size_t samples = size_t(length) * size_t(std::max(inChannels, 0));
    // The signal itself passes unchanged, so the loop below reads the same input even when both
    // buffers are one.
    if (in != out)
        std::memcpy(out, in, samples * sizeof(float));
    const EffectMemory* memory = static_cast<const EffectMemory*>(state->effectdata);
    float* sideChain = state->sidechainbuffer;
    if (memory == nullptr || sideChain == nullptr)
        return 0;
    const float wet = memory->wetLevel;
    const size_t sent = SideChainSamples(length, inChannels);
    // Adding rather than storing lets several sends share one buffer; nothing here clears it.
    for (size_t i = 0; i < sent; ++i)
        sideChain[i] += in[i] * wet;
    return 0;
}

int AudioMixerReceiveProcessCallback(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                                     int inChannels, int)
{
    const size_t samples = size_t(length) * size_t(std::max(inChannels, 0));
    const float* sideChain = state->sidechainbuffer;
    // Without a buffer, or past its capacity, the input goes through alone.
    const size_t received = sideChain != nullptr ? SideChainSamples(length, inChannels) : 0;
    for (size_t i = 0; i < samples; ++i)
        out[i] = in[i] + (i < received ? sideChain[i] : 0.0f);
    return 0;
}

OrvexAudioEffectDefinition MakeMixerEffectDefinition(MixerEffectKind kind)
{
    switch (kind)
    {
    case kMixerEffectDuckVolume:
    {
        OrvexAudioEffectDefinition definition = EngineDefinition("Duck Volume");
        // The flag marks the effects that read the side chain, this one and Receive; Send, which
        // writes to it, is not marked.
        definition.flags = OrvexAudioEffectDefinitionFlags_IsSideChainTarget;
        definition.numparameters = 7;
        definition.paramdefs = g_DuckVolumeParameters;
        definition.create = AudioMixerDuckingCreateCallback;
        definition.release = AudioMixerDuckingDestroyCallback;
        definition.process = AudioMixerDuckingProcessCallback;
        definition.setfloatparameter = AudioMixerDuckingSetParameterCallback;
        definition.getfloatbuffer = AudioMixerDuckingGetFloatBufferCallback;
        return definition;
    }
    case kMixerEffectReceive:
    {
        OrvexAudioEffectDefinition definition = EngineDefinition("Receive");
        definition.flags = OrvexAudioEffectDefinitionFlags_IsSideChainTarget;
        definition.process = AudioMixerReceiveProcessCallback;
        return definition;
    }
    case kMixerEffectSend:
    {
        OrvexAudioEffectDefinition definition = EngineDefinition("Send");
        definition.process = AudioMixerSendProcessCallback;
        return definition;
    }
    case kMixerEffectEmbeddedFader:
    case kMixerEffectVUFader:
    default:
    {
        // Both faders run the same callback, and the flags in ChannelGroupData decide what it
        // does. An unknown kind is also built as "VUFader".
        OrvexAudioEffectDefinition definition =
            EngineDefinition(kind == kMixerEffectEmbeddedFader ? "EmbeddedFader" : "VUFader");
        definition.process = AudioMixerFaderProcessCallback;
        return definition;
    }
    }
}
} // namespace mixer
} // namespace audio
