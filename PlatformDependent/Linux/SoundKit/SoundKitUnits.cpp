// The kit's built-in units by type (pass-through, resonant low- and high-pass biquads, echo,
// distortion, a three-tap chorus and an SFX reverb of early reflections over a feedback-delay
// network), their parameters, and the output taps: the last mixed samples and their spectrum over
// KISS FFT with the kit's window shapes.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "PlatformDependent/Linux/SoundKit/SoundKitInternal.h"

#include <kiss_fftr.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace FMOD
{
namespace
{
// Filter state exists for this many channels; Filter copies any channel beyond it straight
// through.
const int kMaxUnitChannels = 8;

// createDSPByType copies value in as the starting setting, and setParameter refuses anything
// outside minimum to maximum instead of clamping it.
struct ParameterInfo
{
    const char* name;
    float minimum, maximum, value;
    const char* label;
    const char* description;
};

// Index order is the parameter index.
const ParameterInfo kLowPass[] = {{"Cutoff freq", 10, 22000, 5000, "hz", "Cutoff frequency"},
                                  {"Resonance", 1, 10, 1, "", "Resonance"}};
// The 5000 ms maximum is tied to the five seconds of line that Echo allocates; raise both
// together.
const ParameterInfo kEcho[] = {{"Delay", 10, 5000, 500, "ms", "Echo delay"},
                               {"Decay ratio", 0, 1, 0.5f, "%", "Echo decay per delay"},
                               {"Max channels", 0, 16, 0, "", "Channels echoed"},
                               {"Drymix", 0, 1, 1, "%", "Original sound level"},
                               {"Wetmix", 0, 1, 1, "%", "Echo level"}};
const ParameterInfo kDistortion[] = {{"Level", 0, 1, 0.5f, "", "Distortion level"}};
const ParameterInfo kChorus[] = {{"Dry mix", 0, 1, 0.5f, "%", "Original sound level"},
                                 {"Wet mix tap 1", 0, 1, 0.5f, "%", "First tap level"},
                                 {"Wet mix tap 2", 0, 1, 0.5f, "%", "Second tap level"},
                                 {"Wet mix tap 3", 0, 1, 0.5f, "%", "Third tap level"},
                                 {"Delay", 0.1f, 100, 40, "ms", "Chorus delay"},
                                 {"Rate", 0, 20, 0.8f, "hz", "Modulation rate"},
                                 {"Depth", 0, 1, 0.03f, "", "Modulation depth"},
                                 {"Feedback", 0, 1, 0, "%", "Feedback"}};
// Levels are in millibels and pass through Millibels. Room starts at -10000, a gain of 0.00001, so
// a newly created reverb is practically dry until Room is raised.
const ParameterInfo kReverb[] = {
    {"Dry Level", -10000, 0, 0, "mB", "Dry level"},
    {"Room", -10000, 0, -10000, "mB", "Room effect level"},
    {"Room HF", -10000, 0, 0, "mB", "Room high-frequency level"},
    {"Decay Time", 0.1f, 20, 1, "s", "Late reverberation decay time"},
    {"Decay HF Ratio", 0.1f, 2, 0.5f, "", "High-frequency to mid-frequency decay ratio"},
    {"Reflections", -10000, 1000, -10000, "mB", "Early reflections level"},
    {"Reflect Delay", 0, 0.3f, 0.02f, "s", "Early reflections delay"},
    {"Reverb", -10000, 2000, 0, "mB", "Late reverberation level"},
    {"Reverb Delay", 0, 0.1f, 0.04f, "s", "Late reverberation delay"},
    {"Diffusion", 0, 100, 100, "%", "Echo density"},
    {"Density", 0, 100, 100, "%", "Modal density"},
    {"HF Reference", 20, 20000, 5000, "hz", "High-frequency reference"},
    {"Room LF", -10000, 0, 0, "mB", "Room low-frequency level"},
    {"LF Reference", 20, 10000, 250, "hz", "Low-frequency reference"}};

// count must match the length of the parameters table and stay within the 16 slots of
// UnitState::parameters, since createDSPByType copies that many values without a further check.
struct UnitKind
{
    int type;
    const char* name;
    const ParameterInfo* parameters;
    int count;
};
// Low-pass and high-pass share one table, because Filter reads the same two parameters for both.
const UnitKind kKinds[] = {
    {kDSPTypeMixer, "Pass-through", nullptr, 0},
    {kDSPTypeLowPass, "Lowpass", kLowPass, 2},
    {kDSPTypeHighPass, "Highpass", kLowPass, 2},
    {kDSPTypeEcho, "Echo", kEcho, 5},
    {kDSPTypeDistortion, "Distortion", kDistortion, 1},
    {kDSPTypeChorus, "Chorus", kChorus, 8},
    {kDSPTypeSFXReverb, "SFX Reverb", kReverb, 14},
};

// Returns null for a type outside the table. createDSPByType reports that as unsupported, while
// setParameter takes it to mean that there is no range to check.
const UnitKind* KindOf(int type)
{
    for (const UnitKind& kind : kKinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

// Converts a level to an amplitude factor, with 2000 mB to each factor of ten: 0 gives 1, -2000
// gives 0.1 and -10000 gives 0.00001, which is small but not zero.
float Millibels(float mB)
{
    return std::pow(10.0f, mB / 2000.0f);
}

// A delay line per channel, long enough for the longest delay a unit allows.
struct DelayLines
{
    // Interleaved by frame: the sample of a channel sits at frame * channels + channel.
    float* samples = nullptr;
    // Counted in frames, not in floats.
    size_t length = 0;
    // The frame that Write fills next; it moves only through Advance.
    size_t at = 0;
    int channels = 0;
    ~DelayLines() { KitFree(samples); }
    // Keeps the recorded sound when the line is already long enough and has the same channel
    // count. Otherwise it starts over with a zeroed buffer, so a change of channel count drops the
    // tail. The units call it on every block, which means the first block pays for the allocation.
    bool Ensure(size_t frames, int count)
    {
        if (samples != nullptr && length >= frames && channels == count)
            return true;
        KitFree(samples);
        samples = static_cast<float*>(KitAlloc(sizeof(float) * frames * size_t(count), kMemoryDSPBuffer));
        // After a failed allocation samples is null, so the next call tries again; the units copy
        // their input through in the meantime.
        length = samples != nullptr ? frames : 0;
        channels = count;
        at = 0;
        if (samples != nullptr)
            std::memset(samples, 0, sizeof(float) * frames * size_t(count));
        return samples != nullptr;
    }
    // The sample delay frames ago (fractional: linear between neighbours) on a channel.
    float Read(float delay, int channel) const
    {
        // At least one frame back, because the slot at the write position may still hold the
        // oldest frame. At the upper limit of length - 1 the fraction is zero, so the neighbour b,
        // which then wraps onto the write position, adds nothing.
        const float clamped = std::fmin(std::fmax(delay, 1.0f), float(length - 1));
        const size_t whole = size_t(clamped);
        const float fraction = clamped - float(whole);
        // Adding length before subtracting keeps the unsigned index from wrapping below zero. With
        // at 2, length 10 and a delay of 3.25, a is frame 9 and b is frame 8, and the result is
        // three quarters of a plus one quarter of b.
        const size_t a = (at + length - whole) % length, b = (at + length - whole - 1) % length;
        const float x = samples[a * size_t(channels) + size_t(channel)];
        const float y = samples[b * size_t(channels) + size_t(channel)];
        return x + (y - x) * fraction;
    }
    // Does not move the position, so every channel of a frame can be written before it advances.
    void Write(float value, int channel) { samples[at * size_t(channels) + size_t(channel)] = value; }
    // Call once per frame, after all channels are done; calling it per channel would scatter one
    // frame over several slots.
    void Advance() { at = (at + 1) % length; }
};

// The two memories of the second-order filter for each channel. They carry over from block to
// block, so the filter runs on without a click at block borders.
struct Biquad
{
    float z1[kMaxUnitChannels] = {}, z2[kMaxUnitChannels] = {};
};

// Everything one built-in unit remembers between blocks. createDSPByType allocates it, plugindata
// carries it to UnitRead, and UnitRelease deletes it.
struct UnitState
{
    int type;
    // The description handed to createDSP points at this array, so it must live as long as the
    // unit. The units read it afresh on each block, so a new value takes effect from the next
    // block.
    float parameters[16];
    Biquad biquad;
    DelayLines delay;
    // Chorus modulation angle in radians, wrapped at a full turn.
    double phase = 0;
    // Reverb: four feedback lines with their damping, and the early taps' line.
    DelayLines network[4];
    // The last output of the one-pole damping, for each network line and channel.
    float damping[4][kMaxUnitChannels] = {};
};

// Derives the coefficients from the current parameters on every block, already divided by a0, then
// runs each channel through its own memories.
void Filter(UnitState& unit, bool high, const float* in, float* out, unsigned frames, int channels, int rate)
{
    // Keeps the cutoff below half the sample rate, where alpha would fall to zero and the filter
    // would lose its damping. At 44100 Hz the limit is 21609 Hz, so the permitted maximum of 22000
    // is lowered here.
    const float nyquist = 0.49f * float(rate);
    const float cutoff = std::fmin(std::fmax(unit.parameters[0], 10.0f), nyquist);
    const float q = std::fmax(unit.parameters[1], 0.1f);
    const float w0 = 2.0f * float(M_PI) * cutoff / float(rate);
    const float cosine = std::cos(w0), alpha = std::sin(w0) / (2.0f * q);
    const float a0 = 1.0f + alpha;
    // The low-pass coefficients add up to a gain of exactly 1 at zero frequency. For the high-pass
    // b1 is -2 * b0, so a constant input cancels to nothing.
    const float b0 = (high ? (1.0f + cosine) : (1.0f - cosine)) / 2.0f / a0;
    const float b1 = (high ? -(1.0f + cosine) : (1.0f - cosine)) / a0;
    const float b2 = b0;
    const float a1 = -2.0f * cosine / a0, a2 = (1.0f - alpha) / a0;
    const int used = std::min(channels, kMaxUnitChannels);
    for (unsigned f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = size_t(f) * size_t(channels) + size_t(c);
            if (c >= used)
            {
                out[i] = in[i];
                continue;
            }
            // Transposed direct form II.
            const float x = in[i];
            const float y = b0 * x + unit.biquad.z1[c];
            // z1 takes in the old z2, so it has to be updated before z2 is overwritten.
            unit.biquad.z1[c] = b1 * x - a1 * y + unit.biquad.z2[c];
            unit.biquad.z2[c] = b2 * x - a2 * y;
            out[i] = y;
        }
}

void Echo(UnitState& unit, const float* in, float* out, unsigned frames, int channels, int rate)
{
    // Five seconds for the longest delay, plus spare frames so that Read does not clamp it.
    // Without the memory the unit passes the sound through dry.
    if (!unit.delay.Ensure(size_t(rate) * 5 + 2, channels))
    {
        std::memcpy(out, in, sizeof(float) * frames * size_t(channels));
        return;
    }
    // Whole frames: the echo repeats the signal exactly.
    const float delay = std::round(std::fmin(std::fmax(unit.parameters[0], 10.0f), 5000.0f) * 0.001f * float(rate));
    const float decay = unit.parameters[1], dry = unit.parameters[3], wet = unit.parameters[4];
    for (unsigned f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = size_t(f) * size_t(channels) + size_t(c);
            // The echo is fetched before the write because it is part of what gets written.
            const float echoed = unit.delay.Read(delay, c);
            unit.delay.Write(in[i] + echoed * decay, c);
            out[i] = in[i] * dry + echoed * wet;
        }
        unit.delay.Advance();
    }
}

// A curve applied to each sample on its own, with no memory between blocks. At the default level
// of 0.5, k is 2, so an input of 0.5 becomes 0.75 while 1 stays 1; level 0 leaves the signal
// unchanged.
void Distortion(UnitState& unit, const float* in, float* out, unsigned frames, int channels)
{
    // Stopping short of 1 keeps the divisor in k from reaching zero; at 0.999 k is 1998.
    const float level = std::fmin(std::fmax(unit.parameters[0], 0.0f), 0.999f);
    const float k = 2.0f * level / (1.0f - level);
    for (size_t i = 0; i < size_t(frames) * size_t(channels); ++i)
        out[i] = (1.0f + k) * in[i] / (1.0f + k * std::fabs(in[i]));
}

// Mixes the input with three reads of one delay line whose distances swing around the set delay,
// each tap with its own level.
void Chorus(UnitState& unit, const float* in, float* out, unsigned frames, int channels, int rate)
{
    // A quarter of a second covers the extreme case: 100 ms at full depth swings up to 200 ms.
    if (!unit.delay.Ensure(size_t(rate) / 4 + 2, channels))
    {
        std::memcpy(out, in, sizeof(float) * frames * size_t(channels));
        return;
    }
    const float dry = unit.parameters[0];
    const float wet[3] = {unit.parameters[1], unit.parameters[2], unit.parameters[3]};
    // In frames and left fractional, since Read interpolates. The default 40 ms is 1920 frames at
    // 48000 Hz, and the default depth of 0.03 swings it by about 58 frames either way.
    const float delay = unit.parameters[4] * 0.001f * float(rate);
    const float depth = unit.parameters[6], feedback = unit.parameters[7];
    // The phase advance per frame, in radians.
    const double step = 2.0 * M_PI * double(unit.parameters[5]) / double(rate);
    for (unsigned f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = size_t(f) * size_t(channels) + size_t(c);
            float sum = 0, first = 0;
            // Three taps a third of the modulation period apart.
            for (int t = 0; t < 3; ++t)
            {
                const float modulated =
                    delay * (1.0f + depth * float(std::sin(unit.phase + double(t) * 2.0 * M_PI / 3.0)));
                const float tap = unit.delay.Read(modulated, c);
                // Only the first tap feeds back, at its full level, whatever its wet setting is.
                if (t == 0)
                    first = tap;
                sum += tap * wet[t];
            }
            unit.delay.Write(in[i] + first * feedback, c);
            out[i] = in[i] * dry + sum;
        }
        unit.delay.Advance();
        // Advanced once per frame so that all channels share the same modulation. Wrapping keeps
        // the angle small, so precision does not fade over a long run.
        unit.phase = std::fmod(unit.phase + step, 2.0 * M_PI);
    }
}

// The input enters one long line. Three taps of it make the early reflections, and a later read
// feeds four recirculating lines whose damped outputs make the tail. The output is the dry input
// plus both parts scaled by the room level.
void Reverb(UnitState& unit, const float* in, float* out, unsigned frames, int channels, int rate)
{
    // Line lengths in milliseconds, mutually prime in samples at usual rates.
    static const float kLines[4] = {29.7f, 37.1f, 41.1f, 43.7f};
    // Half a second holds the latest feed into the network, 0.3 s of reflections delay plus 0.1 s
    // of late delay.
    bool ready = unit.delay.Ensure(size_t(rate) / 2 + 2, channels);
    // 60 ms holds the longest of kLines, 43.7 ms, at full density. The loop stops at the first
    // failure, and then the input is copied through.
    for (int n = 0; n < 4 && ready; ++n)
        ready = unit.network[n].Ensure(size_t(float(rate) * 0.06f) + 2, channels);
    if (!ready)
    {
        std::memcpy(out, in, sizeof(float) * frames * size_t(channels));
        return;
    }
    const float* p = unit.parameters;
    const float dry = Millibels(p[0]);
    const float room = Millibels(p[1]);
    const float roomHF = Millibels(p[2]);
    // The floor keeps the decay time from becoming a zero divisor in the gains below.
    const float decayTime = std::fmax(p[3], 0.1f);
    const float hfRatio = std::fmin(std::fmax(p[4], 0.1f), 2.0f);
    const float reflections = Millibels(p[5]);
    const float reflectionsDelay = std::fmin(std::fmax(p[6], 0.0f), 0.3f) * float(rate);
    const float late = Millibels(p[7]);
    const float lateDelay = std::fmin(std::fmax(p[8], 0.0f), 0.1f) * float(rate);
    const float diffusion = std::fmin(std::fmax(p[9], 0.0f), 100.0f) * 0.01f;
    const float density = std::fmin(std::fmax(p[10], 0.0f), 100.0f) * 0.01f;
    // High frequencies decay in decay time × HF ratio: a one-pole damping in each line.
    const float hfPole = std::exp(-2.0f * float(M_PI) * std::fmax(p[11], 20.0f) / float(rate));
    float gains[4], lengths[4];
    for (int n = 0; n < 4; ++n)
    {
        // Density stretches the lines from half to full length: the first is about 713 frames at
        // density 0 and 1426 at density 100, at 48000 Hz. The gain below follows the length, so
        // the decay time holds either way.
        lengths[n] = kLines[n] * (0.5f + 0.5f * density) * 0.001f * float(rate);
        // -60 dB after the decay time.
        gains[n] = std::pow(10.0f, -3.0f * lengths[n] / (decayTime * float(rate)));
    }
    // A ratio of 1 or more gives no damping. The defaults, ratio 0.5 and reference 5000 Hz, give
    // about 0.26 at 48000 Hz. The 0.95 ceiling keeps some new signal flowing into the one-pole
    // filter.
    const float damp = std::fmin(0.95f, std::fmax(0.0f, (1.0f - hfRatio) * hfPole));
    for (unsigned f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = size_t(f) * size_t(channels) + size_t(c);
            const float x = in[i];
            unit.delay.Write(x, c);
            // Early reflections: three taps spread after the reflections delay.
            const float early = (unit.delay.Read(reflectionsDelay + 1, c) + 0.7f * unit.delay.Read(reflectionsDelay * 1.5f + 7, c) +
                                 0.5f * unit.delay.Read(reflectionsDelay * 2.1f + 13, c)) *
                                reflections * 0.45f;
            // The extra frame keeps the read at least one frame back even when both delays are
            // zero.
            const float feed = unit.delay.Read(reflectionsDelay + lateDelay + 1, c);
            // Householder mixing of the four lines.
            float taps[4], sum = 0;
            // All four lines are read before any is written, because each write needs the sum of
            // all the taps.
            for (int n = 0; n < 4; ++n)
            {
                float v = unit.network[n].Read(lengths[n], c);
                // Blends the new sample with the previous output, so high frequencies lose more on
                // each pass than low ones.
                unit.damping[n][c] = v * (1.0f - damp) + unit.damping[n][c] * damp;
                taps[n] = unit.damping[n][c] * gains[n];
                sum += taps[n];
            }
            // At full diffusion each line gets back its own tap minus half the sum, which
            // preserves energy: taps 1, 0, 0, 0 return as 0.5, -0.5, -0.5, -0.5. At zero diffusion
            // each line just recirculates its own tap.
            const float mix = 0.5f * sum * diffusion;
            float lateOut = 0;
            for (int n = 0; n < 4; ++n)
            {
                unit.network[n].Write(feed + taps[n] - mix, c);
                lateOut += taps[n];
            }
            // The high-frequency level scales the tail alone, and the quarter averages the four
            // lines.
            out[i] = x * dry + room * (early + late * roomHF * 0.25f * lateOut);
        }
        // The input line and the four network lines advance together, once per frame, so their
        // delays stay aligned.
        unit.delay.Advance();
        for (int n = 0; n < 4; ++n)
            unit.network[n].Advance();
    }
}

// The read callback shared by all built-in units, choosing the processing by the stored type. It
// dereferences plugindata unchecked, so createDSPByType must have set it before the first block is
// read.
Result UnitRead(DSPState* state, float* in, float* out, unsigned frames, int, int channels)
{
    UnitState& unit = *static_cast<UnitState*>(state->plugindata);
    System* system = nullptr;
    state->instance->getSystemObject(&system);
    // The delays and filters divide or scale by the rate, so a missing system or a rate that is
    // not positive falls back to 48000.
    const int rate = system != nullptr && system->GetOutputRate() > 0 ? system->GetOutputRate() : 48000;
    switch (unit.type)
    {
    case kDSPTypeLowPass:
        Filter(unit, false, in, out, frames, channels, rate);
        break;
    case kDSPTypeHighPass:
        Filter(unit, true, in, out, frames, channels, rate);
        break;
    case kDSPTypeEcho:
        Echo(unit, in, out, frames, channels, rate);
        break;
    case kDSPTypeDistortion:
        Distortion(unit, in, out, frames, channels);
        break;
    case kDSPTypeChorus:
        Chorus(unit, in, out, frames, channels, rate);
        break;
    case kDSPTypeSFXReverb:
        Reverb(unit, in, out, frames, channels, rate);
        break;
    // The pass-through unit lands here.
    default:
        std::memcpy(out, in, sizeof(float) * frames * size_t(channels));
        break;
    }
    return kOK;
}

// Ends the life of the state that createDSPByType allocated, including the parameter array that
// the description points into.
Result UnitRelease(DSPState* state)
{
    KitDelete(static_cast<UnitState*>(state->plugindata));
    state->plugindata = nullptr;
    return kOK;
}

// Window shapes by number: 0 rectangle, 1 triangle, 2 Hamming, 3 Hann, 4 Blackman, 5 Blackman-Harris.
float Window(int shape, size_t i, size_t n)
{
    // Runs from 0 at the first sample to 1 at the last, both included, so n must be at least 2;
    // SpectrumOf passes 128 or more.
    const double x = double(i) / double(n - 1);
    switch (shape)
    {
    case 1:
        return float(1.0 - std::fabs(2.0 * x - 1.0));
    case 2:
        return float(0.54 - 0.46 * std::cos(2 * M_PI * x));
    case 3:
        return float(0.5 - 0.5 * std::cos(2 * M_PI * x));
    case 4:
        return float(0.42 - 0.5 * std::cos(2 * M_PI * x) + 0.08 * std::cos(4 * M_PI * x));
    case 5:
        return float(0.35875 - 0.48829 * std::cos(2 * M_PI * x) + 0.14128 * std::cos(4 * M_PI * x) -
                     0.01168 * std::cos(6 * M_PI * x));
    default:
        return 1.0f;
    }
}
} // namespace

// Builds a unit from the kind table: state with default parameters first, then a description
// pointing at it, then the unit itself through createDSP. On every failure after the null check
// *dsp has already been cleared once.
Result System::createDSPByType(int type, DSP** dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    const UnitKind* kind = KindOf(type);
    if (kind == nullptr)
        return kErrUnsupported;
    UnitState* state = KitNew<UnitState>();
    if (state == nullptr)
        return kErrMemory;
    state->type = type;
    for (int i = 0; i < kind->count; ++i)
        state->parameters[i] = kind->parameters[i].value;
    DSPDescription description{};
    // The description starts zeroed and the last byte is left alone, so the name stays terminated
    // even when it is cut.
    std::strncpy(description.name, kind->name, sizeof(description.name) - 1);
    description.read = UnitRead;
    description.release = UnitRelease;
    description.type = type;
    description.parameters = state->parameters;
    description.parameterCount = kind->count;
    const Result result = createDSP(&description, dsp);
    // plugindata is set only on success, so until then the state belongs to this function and is
    // deleted here.
    if (result != kOK)
    {
        KitDelete(state);
        return result;
    }
    (*dsp)->m_State.plugindata = state;
    return kOK;
}

// A unit with its own callback gets the value passed on; otherwise it is stored in the parameter
// array. Both happen under the mix lock, so a value does not change in the middle of a block.
Result DSP::setParameter(int index, float value)
{
    if (m_Description.setparameter != nullptr)
    {
        if (index < 0 || index >= m_Description.numparameters)
            return kErrInvalidParam;
        ScopedMix lock(m_System);
        return m_Description.setparameter(&m_State, index, value);
    }
    if (index < 0 || index >= m_Description.parameterCount || m_Description.parameters == nullptr)
        return kErrInvalidParam;
    const UnitKind* kind = KindOf(m_Description.type);
    // The range is checked only for kinds in the table; a cutoff of 5, below the minimum of 10, is
    // refused and the old value stays.
    if (kind != nullptr)
    {
        const ParameterInfo& info = kind->parameters[index];
        if (value < info.minimum || value > info.maximum)
            return kErrInvalidParam;
    }
    ScopedMix lock(m_System);
    m_Description.parameters[index] = value;
    return kOK;
}

Result DSP::getParameter(int index, float* value, char* text, int textLength)
{
    if (m_Description.getparameter != nullptr)
    {
        if (index < 0 || index >= m_Description.numparameters)
            return kErrInvalidParam;
        // The callback may fill all 16 bytes without a terminator, so the text is printed below
        // with its length limited to the array.
        char shown[16] = {};
        ScopedMix lock(m_System);
        const Result result = m_Description.getparameter(&m_State, index, value, shown);
        if (text != nullptr && textLength > 0)
            std::snprintf(text, size_t(textLength), "%.*s", int(sizeof(shown)), shown);
        return result;
    }
    if (index < 0 || index >= m_Description.parameterCount || m_Description.parameters == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    if (value != nullptr)
        *value = m_Description.parameters[index];
    // Two decimals and no unit, so a cutoff of 5000 reads 5000.00; getParameterInfo supplies the
    // label.
    if (text != nullptr && textLength > 0)
        std::snprintf(text, size_t(textLength), "%.2f", double(m_Description.parameters[index]));
    return kOK;
}

Result DSP::getNumParameters(int* count)
{
    // The choice of count depends on paramdesc, the same test getParameterInfo uses, so indices
    // below the count suit that method.
    if (count == nullptr)
        return kErrInvalidParam;
    *count = m_Description.paramdesc != nullptr ? m_Description.numparameters : m_Description.parameterCount;
    return kOK;
}

// Takes the data from the unit's own descriptors when it has them, otherwise from the kind table.
// Each output pointer may be null to skip it; name and label need room for 16 bytes.
Result DSP::getParameterInfo(int index, char* name, char* label, char* description, int descriptionLength,
                             float* min, float* max)
{
    const char *shownName = nullptr, *shownLabel = nullptr, *text = nullptr;
    float low = 0, high = 0;
    if (m_Description.paramdesc != nullptr)
    {
        if (index < 0 || index >= m_Description.numparameters)
            return kErrInvalidParam;
        const DSPParameterDesc& desc = m_Description.paramdesc[index];
        // Names and labels fill their 16 bytes without a terminator at full length.
        if (name != nullptr)
            std::snprintf(name, 16, "%.*s", int(strnlen(desc.name, 16)), desc.name);
        if (label != nullptr)
            std::snprintf(label, 16, "%.*s", int(strnlen(desc.label, 16)), desc.label);
        text = desc.description;
        low = desc.min;
        high = desc.max;
    }
    else
    {
        const UnitKind* kind = KindOf(m_Description.type);
        if (kind == nullptr || index < 0 || index >= kind->count)
            return kErrInvalidParam;
        shownName = kind->parameters[index].name;
        shownLabel = kind->parameters[index].label;
        text = kind->parameters[index].description;
        low = kind->parameters[index].minimum;
        high = kind->parameters[index].maximum;
        if (name != nullptr)
            std::snprintf(name, 16, "%s", shownName);
        if (label != nullptr)
            std::snprintf(label, 16, "%s", shownLabel);
    }
    // The description is cut to the caller's length and terminated; a descriptor without text
    // gives an empty string.
    if (description != nullptr && descriptionLength > 0)
        std::snprintf(description, size_t(descriptionLength), "%s", text != nullptr ? text : "");
    if (min != nullptr)
        *min = low;
    if (max != nullptr)
        *max = high;
    return kOK;
}

Result DSP::reset()
{
    // A unit without the callback succeeds and changes nothing. createDSPByType sets none, so its
    // units keep their echoes and filter memories.
    if (m_Description.reset == nullptr)
        return kOK;
    ScopedMix lock(m_System);
    return m_Description.reset(&m_State);
}

Result DSP::getType(int* type)
{
    if (type == nullptr)
        return kErrInvalidParam;
    *type = m_Description.type;
    return kOK;
}

// ---- taps ----

void System::KeepOutputLocked(const float* block, unsigned frames)
{
    const int channels = m_OutputChannels;
    // The ring is allocated on the first block, zeroed so that early reads give silence. If that
    // fails, the block is not kept and the next one tries again.
    if (m_Tap == nullptr)
    {
        m_Tap = static_cast<float*>(KitAlloc(sizeof(float) * kTapFrames * size_t(channels), kMemoryDSPBuffer));
        if (m_Tap == nullptr)
            return;
        std::memset(m_Tap, 0, sizeof(float) * kTapFrames * size_t(channels));
        m_TapChannels = channels;
        m_TapAt = 0;
    }
    for (unsigned f = 0; f < frames; ++f)
    {
        std::memcpy(m_Tap + m_TapAt * size_t(channels), block + size_t(f) * size_t(channels), sizeof(float) * size_t(channels));
        // After the step m_TapAt names the oldest frame, the one overwritten next; getWaveData
        // counts back from it.
        m_TapAt = (m_TapAt + 1) % kTapFrames;
    }
}

// Copies the newest count samples of one channel, oldest first, under the mix lock so that the
// ring does not move during the copy.
Result System::getWaveData(float* data, int count, int channelOffset)
{
    if (data == nullptr || count <= 0 || count > int(kTapFrames) || channelOffset < 0)
        return kErrInvalidParam;
    ScopedMix lock(this);
    // Before the first block is kept there is no ring, which reports not ready; a channel beyond
    // the ring's count is a bad parameter.
    if (m_Tap == nullptr || channelOffset >= m_TapChannels)
        return m_Tap == nullptr ? kErrNotReady : kErrInvalidParam;
    for (int i = 0; i < count; ++i)
    {
        // Adding the ring length first avoids unsigned wrap. With m_TapAt 3 and count 5 the copy
        // starts two frames before the ring's end and finishes at frame 2, the newest.
        const size_t frame = (m_TapAt + kTapFrames - size_t(count) + size_t(i)) % kTapFrames;
        data[i] = m_Tap[frame * size_t(m_TapChannels) + size_t(channelOffset)];
    }
    return kOK;
}

namespace
{
// The magnitudes of count bins over a window of twice count samples that wave reads.
template <class Wave> Result SpectrumOf(float* data, int count, int window, Wave wave)
{
    // Powers of two from 64 to 8192; the transform runs over twice as many samples.
    if (data == nullptr || count < 64 || count > 8192 || (count & (count - 1)) != 0 || window < 0 || window > 5)
        return kErrInvalidParam;
    const int size = count * 2;
    float* samples = static_cast<float*>(KitAlloc(sizeof(float) * size_t(size), kMemoryNormal));
    // A real transform of size samples yields count + 1 bins. The last, at half the sample rate,
    // needs room here but is not returned.
    kiss_fft_cpx* bins = static_cast<kiss_fft_cpx*>(KitAlloc(sizeof(kiss_fft_cpx) * size_t(count + 1), kMemoryNormal));
    kiss_fftr_cfg plan = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    // wave runs only when all three allocations succeeded, and its own error becomes the result
    // and leaves data untouched.
    Result result = samples != nullptr && bins != nullptr && plan != nullptr ? wave(samples, size) : kErrMemory;
    if (result == kOK)
    {
        double weight = 0;
        for (int i = 0; i < size; ++i)
        {
            const float w = Window(window, size_t(i), size_t(size));
            samples[i] *= w;
            // The window's sum is its gain, and dividing by it makes levels comparable between
            // shapes.
            weight += w;
        }
        kiss_fftr(plan, samples, bins);
        // A full-scale sine reads 1 in its bin.
        const double scale = weight > 0 ? 2.0 / weight : 0.0;
        // A sine of amplitude 1 centred on a bin gives half the window's sum there: 64 for 128
        // samples of the rectangle, which the scale of 2 / 128 turns into 1. Bin k stands for k *
        // rate / size.
        for (int k = 0; k < count; ++k)
            data[k] = float(std::sqrt(double(bins[k].r) * bins[k].r + double(bins[k].i) * bins[k].i) * scale);
    }
    // Reached on success and failure alike, so the buffers do not leak when wave reports an error.
    kiss_fftr_free(plan);
    KitFree(bins);
    KitFree(samples);
    return result;
}
} // namespace

// Analyses the mixed output. getWaveData is asked for twice count samples, so its own limit on the
// ring length applies to that doubled number.
Result System::getSpectrum(float* data, int count, int channelOffset, int window)
{
    return SpectrumOf(data, count, window,
                      [&](float* samples, int size) { return getWaveData(samples, size, channelOffset); });
}

// The same analysis over the channel's own getWaveData instead of the system's.
Result Channel::getSpectrum(float* data, int count, int channelOffset, int window)
{
    return SpectrumOf(data, count, window,
                      [&](float* samples, int size) { return getWaveData(samples, size, channelOffset); });
}
} // namespace FMOD
