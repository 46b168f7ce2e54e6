// The mixer's live kit objects built from its constant, and the per-frame evaluation of its
// parameters that drives them. Free functions over a constant and its run-time record; main thread.

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/mixer/AudioMixerDSPs.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace audio
{
namespace mixer
{
namespace
{
const char* const kRuntimePath = "Runtime/Audio/mixer/audiomixerruntime";
// Close to log2(10). It turns an exponent of ten into one of two for FastExp2, because 10^x equals
// 2^(x * log2(10)).
const float kLog2Of10 = 3.322996f;

// A failing kit call is reported and building or updating goes on with the next step.
bool Check(int result, int line)
{
    if (result == FMOD::kOK)
        return true;
    char message[512];
    std::snprintf(message, sizeof(message), "FMOD error in %s line %d: code=%s (%d)\n", kRuntimePath, line,
                  FMOD::ResultString(result), result);
    DebugStringToFile(message, 0, "", 0, kLogModeError);
    return false;
}
// A macro rather than a function, so that __LINE__ is the line of the failing call. It yields
// Check's bool, so calls can be chained in conditions and stop at the first failure.
#define ORVEX_MIXER_CHECK(call) Check((call), __LINE__)

// Returns zeroed memory, and the rest of the code relies on that: null pointers mark what is not
// built yet, and flags, levels and countdowns start at 0. Null comes back both for a count of 0
// and for a failed allocation, so the caller has to compare with the count to tell them apart.
template <class T> T* AllocateArray(kinetra::memory::Allocator& allocator, size_t count, size_t align = 4)
{
    if (count == 0)
        return nullptr;
    T* block = static_cast<T*>(allocator.Allocate(sizeof(T) * count, align));
    if (block != nullptr)
        std::memset(static_cast<void*>(block), 0, sizeof(T) * count);
    return block;
}

void ReturnBlock(kinetra::memory::Allocator& allocator, void* block)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// Creates the unit of one of the mixer's own effects; the definition lives only for the call.
FMOD::DSP* CreateMixerDSP(MixerEffectKind kind, FMOD::System* system, void* effectData, float* sideChain)
{
    const OrvexAudioEffectDefinition definition = MakeMixerEffectDefinition(kind);
    AudioEffectInternalDefinition wrapper(&definition, false);
    return wrapper.CreateDSP(system, effectData, sideChain);
}

// The bypass is set before the unit joins the chain, so it does not work on sound while the graph
// is half built. CreateAudioMixerMemory lifts it from all units once wiring is done. Without a
// group the unit is left unattached.
void AddBypassed(FMOD::ChannelGroup* group, FMOD::DSP* dsp)
{
    ORVEX_MIXER_CHECK(dsp->setBypass(true));
    if (group != nullptr)
        ORVEX_MIXER_CHECK(group->addDSP(dsp, nullptr));
}

// Turns times in seconds into per-sample factors, so sampleRate must be above 0. Applied once per
// sample, vuCoefficient covers 99% of a step in 0.3 s, peakRelease falls to a tenth in 1.7 s, and
// holdDecay falls by a factor of 10^0.5 (10 dB) per second. holdTime is two seconds in samples:
// 96000 at 48000 Hz.
void FillFaderTimes(ChannelGroupData& data, int sampleRate)
{
    const float r = float(sampleRate);
    data.vuCoefficient = 1.0f - std::pow(1.0f - 0.99f, 1.0f / (0.3f * r));
    data.peakRelease = 1.0f - (1.0f - std::pow(1.0f - 0.9f, 1.0f / (1.7f * r)));
    data.holdDecay = FastExp2(-0.5f / r * kLog2Of10);
    data.holdTime = SInt32(2.0f * r);
}

AudioEffectInternalDefinition* FindPlugin(const AudioMixerConstant& constant, SInt32 type)
{
    return FindAudioEffectDefinition(constant, type);
}

// Decides which effects get a slice of the side-chain memory of their own. A send gets none here,
// because CreateEffects lets it share the slice of its target.
bool IsSideChainUser(const AudioMixerConstant& constant, const EffectConstant& effect)
{
    if (effect.type == kEffectDuckVolume || effect.type == kEffectReceive)
        return true;
    // Type 0 is looked up as a plugin, just as CreateEffects does. The remaining types below the
    // plugin range have no definition to ask.
    if (effect.type != 0 && effect.type < kEffectFirstPlugin)
        return false;
    AudioEffectInternalDefinition* definition = FindPlugin(constant, effect.type);
    return definition != nullptr &&
           (definition->GetDefinition().flags & OrvexAudioEffectDefinitionFlags_IsSideChainTarget) != 0;
}

// Plugin types count up from kEffectFirstPlugin, and the distance from it is the position in the
// name buffer; type 0 uses the first name. A missing name becomes an empty string, so the result
// can go straight into a %s.
const char* PluginName(const AudioMixerConstant& constant, SInt32 type)
{
    const char* name = GetNameFromBuffer(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferLength,
                                         UInt32(type >= kEffectFirstPlugin ? type - kEffectFirstPlugin : 0));
    return name != nullptr ? name : "";
}

void LogPluginMissing(const char* name)
{
    ErrorString(Format("Audio effect %s could not be found. Check that the project contains the correct native audio "
                       "plugin libraries and that the importer settings are set up correctly.",
                       name));
}

// Needs the channel groups and the side-chain slices to be in place, since units receive their
// buffer when they are created. An effect whose unit cannot be made keeps a null dsp, and later
// steps skip it by that.
void CreateEffects(const AudioMixerConstant& constant, AudioMixerMemory& memory, FMOD::System* system,
                   int sampleRate)
{
    for (UInt32 e = 0; e < constant.numEffects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        EffectMemory& em = memory.effects[e];
        em.dsp = nullptr;
        FMOD::ChannelGroup* group = memory.channelGroups[effect.groupConstantIndex];
        // Serves the failure message at the end of the loop only. It stays 1 for the mixer's own
        // effects.
        int triedType = 1;
        switch (effect.type)
        {
        case kEffectDuckVolume:
        case kEffectReceive:
            em.dsp = CreateMixerDSP(effect.type == kEffectDuckVolume ? kMixerEffectDuckVolume : kMixerEffectReceive,
                                    system, &em, em.sideChainBuffer);
            if (em.dsp != nullptr)
                AddBypassed(group, em.dsp);
            break;
        case kEffectSend:
        {
            const UInt32 target = effect.sendTargetEffectIndex;
            // A send with no usable target, or with a target that holds no slice, gets no unit and
            // no error message: the continue also skips the report at the end of the loop. The
            // target may come later in the list, because slices are handed out before any unit is
            // created.
            if (target == kNoIndex || target >= constant.numEffects || memory.effects[target].sideChainBuffer == nullptr)
                continue;
            em.sideChainBuffer = memory.effects[target].sideChainBuffer;
            em.dsp = CreateMixerDSP(kMixerEffectSend, system, &em, em.sideChainBuffer);
            if (em.dsp != nullptr)
                AddBypassed(group, em.dsp);
            break;
        }
        case kEffectEmbeddedFader:
        {
            ChannelGroupData& data = memory.embeddedFaderData[effect.groupConstantIndex];
            em.dsp = CreateMixerDSP(kMixerEffectEmbeddedFader, system, &data, nullptr);
            FillFaderTimes(data, sampleRate);
            // The group's volume moves from the fader at the end of the chain to this one. With
            // the flag on both, UpdateAudioMixerMemory would give both the gain and the volume
            // would count twice. Clearing it also lets CreateAudioMixerMemory leave out the end
            // fader, unless that one is metering.
            data.flags |= ChannelGroupData::kApplyGain;
            memory.groupEndFaderData[effect.groupConstantIndex].flags &= ~UInt32(ChannelGroupData::kApplyGain);
            if (em.dsp != nullptr)
                AddBypassed(group, em.dsp);
            break;
        }
        default:
            if (effect.type == 0 || effect.type >= kEffectFirstPlugin)
            {
                triedType = 0;
                AudioEffectInternalDefinition* definition = FindPlugin(constant, effect.type);
                if (definition == nullptr)
                {
                    LogPluginMissing(PluginName(constant, effect.type));
                    // This failure has been logged by name, so the loop moves on without the
                    // general message below.
                    continue;
                }
                em.dsp = definition->CreateDSP(system, nullptr, em.sideChainBuffer);
                if (em.dsp == nullptr)
                {
                    LogPluginMissing(definition->GetDefinition().name);
                    continue;
                }
                ORVEX_MIXER_CHECK(group->addDSP(em.dsp, nullptr));
            }
            else
            {
                // A negative type without a case of its own is tried as type 1.
                triedType = effect.type > 0 ? effect.type : 1;
                if (system->createDSPByType(triedType, &em.dsp) != FMOD::kOK || em.dsp == nullptr)
                {
                    // Cleared so that the general message follows and later steps treat the effect
                    // as having no unit.
                    em.dsp = nullptr;
                    ErrorString("Could not initialise internal audio effect");
                }
                else
                    ORVEX_MIXER_CHECK(group->addDSP(em.dsp, nullptr));
            }
            break;
        }
        if (em.dsp == nullptr)
            ErrorString(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not "
                               "seem to support it.\n",
                               triedType));
    }
}

// The bypass an effect's unit should have.
bool WantedBypass(const AudioMixerConstant& constant, const AudioMixerMemory& memory, UInt32 e)
{
    const EffectConstant& effect = constant.effects[e];
    const float w = memory.effects[e].wetLevel;
    // The candidate is true when the wet level is 0 or the group bypasses its effects; otherwise
    // it is the effect's own setting.
    bool candidate = true;
    if (w != 0.0f && !constant.groups[effect.groupConstantIndex].bypassEffects)
        candidate = effect.bypass;
    // Types from 0 up follow the candidate. Negative types ignore both bypass settings: they run
    // at any wet level other than 0, and at 0 a send alone is bypassed. With wet level 0.5 in a
    // group that bypasses effects, a plugin is bypassed but a negative type keeps running.
    if (effect.type >= 0)
        return candidate;
    if (w != 0.0f)
        return false;
    return effect.type == kEffectSend;
}

// Asks the kit for the present state first and sets it only on a difference. If that query fails,
// the unit is left as it is.
void ApplyBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory, UInt32 e)
{
    FMOD::DSP* dsp = memory.effects[e].dsp;
    if (dsp == nullptr)
        return;
    const bool wanted = WantedBypass(constant, memory, e);
    bool current = false;
    if (ORVEX_MIXER_CHECK(dsp->getBypass(&current)) && current != wanted)
        ORVEX_MIXER_CHECK(dsp->setBypass(wanted));
}

// Falls back to 48000 when there is no system, the query fails or the rate is not positive, so the
// result is above 0 in every case.
int SampleRateOf(FMOD::System* system)
{
    int rate = 0;
    if (system == nullptr || system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD::kOK ||
        rate <= 0)
        return 48000;
    return rate;
}

// Moves from s to v as t goes from 0 to 1. From -80 to 0 at t = 0.25, type 1 gives -67.5, type 2
// gives -75, type 3 gives -40 and the linear default gives -60. Type 4 jumps to v as soon as t is
// above a tiny threshold, while type 5 holds s until t reaches 1.
float Curve(UInt32 type, float s, float v, float t)
{
    switch (type)
    {
    case 1:
    {
        const float u = std::max(t, 0.0f);
        return s + (v - s) * (3.0f * u * u - 2.0f * u * u * u);
    }
    case 2:
        return s + (v - s) * t * t;
    case 3:
        // The square root of a negative t would be NaN, hence the lower limit.
        return s + (v - s) * std::sqrt(std::max(t, 0.0f));
    case 4:
        return t > 0.000000001f ? v : s;
    case 5:
        return t >= 1.0f ? v : s;
    default:
        // Linear, also for a type the data should not hold (sending the value to 0 would silence it).
        return s + (v - s) * t;
    }
}

// A NaN on either side counts as changed.
bool Changed(float current, float previous)
{
    return !(current == previous);
}
} // namespace

// Splits x into a whole part, written directly into the exponent bits of a float, and a fraction
// from 0 up to 1, handled by a quadratic. For x = 1.5 the whole part is 1 and f is 0.5, giving 2 *
// 1.4206 = 2.841 against the exact 2.828. The two coefficients add up to about 1, so the curve
// meets the next power of two without a step. x must stay below 128, where the exponent field is
// full.
float FastExp2(float x)
{
    // At -127 the exponent bits come out as 0, so this input and everything below it gives exactly
    // 0.
    if (x < -127.0f)
        x = -127.0f;
    float rounded = std::nearbyint(x);
    // nearbyint may round up, and this turns the result into a floor so that f is not negative.
    // For 1.5 it gives 2, which becomes 1; for -0.3 it gives 0, which becomes -1 with f = 0.7.
    if (rounded > x)
        rounded -= 1.0f;
    const int i = int(rounded);
    const float f = x - rounded;
    const UInt32 bits = UInt32(i + 127) << 23;
    float power;
    std::memcpy(&power, &bits, sizeof(power));
    return power * (1.0f + 0.6822701f * f + 0.31772992f * f * f);
}

// Amplitude gain: 0 dB gives 1 and -20 dB about 0.1. From -80 dB down the result is exactly 0,
// which matters because WantedBypass compares the wet level with 0.
float DecibelToGain(float decibels)
{
    return decibels <= -80.0f ? 0.0f : FastExp2(decibels * 0.05f * kLog2Of10);
}

// Power ratio, so -10 dB already gives about 0.1. Unlike DecibelToGain it has no floor at -80 dB.
float DecibelToPower(float decibels)
{
    return FastExp2(decibels * 0.1f * kLog2Of10);
}

// Returns null without a system, without groups or when a required block cannot be allocated.
// Failing kit calls do not stop it, so the record may hold null groups and units, which users of
// it have to test for. Release it through DestroyAudioMixerMemory with the same constant and
// allocator.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system,
                                         kinetra::memory::Allocator& allocator, int initialSnapshotIndex,
                                         bool enableSuspend)
{
    if (system == nullptr || constant.numGroups == 0)
        return nullptr;
    AudioMixerMemory* memory = AllocateArray<AudioMixerMemory>(allocator, 1, alignof(AudioMixerMemory));
    if (memory == nullptr)
        return nullptr;
    const UInt32 groups = constant.numGroups;
    // The address is kept, not a copy, so the constant must outlive the record.
    // GetExposedPropertyValue reads through it.
    memory->constant = &constant;
    memory->embeddedFaderData = AllocateArray<ChannelGroupData>(allocator, groups);
    memory->groupEndFaderData = AllocateArray<ChannelGroupData>(allocator, groups);
    memory->channelGroups = AllocateArray<FMOD::ChannelGroup*>(allocator, groups, alignof(void*));
    memory->groupEndFaders = AllocateArray<FMOD::DSP*>(allocator, groups, alignof(void*));
    memory->effects = AllocateArray<EffectMemory>(allocator, constant.numEffects, alignof(EffectMemory));
    memory->resultingMuteStates = AllocateArray<UInt8>(allocator, groups, 1);
    // Without snapshots there are no parameter values at all. The value arrays then stay null, and
    // the count of 0 keeps the update away from them.
    const UInt32 parameters = constant.numSnapshots > 0 ? constant.GetParameterCount() : 0;
    memory->numParameters = parameters;
    memory->numExposedParameters = constant.numExposedParameters;
    if (parameters > 0)
    {
        memory->startValues = AllocateArray<float>(allocator, parameters);
        memory->currentValues = AllocateArray<float>(allocator, parameters);
        memory->previousValues = AllocateArray<float>(allocator, parameters);
        memory->weightedTargetValues = AllocateArray<float>(allocator, parameters);
        memory->changedFlags = AllocateArray<UInt8>(allocator, parameters, 1);
    }
    memory->exposedOverrides = AllocateArray<float>(allocator, constant.numExposedParameters);
    // A null array is an error only where its count is above 0.
    const bool parametersMissing =
        parameters > 0 && (memory->startValues == nullptr || memory->currentValues == nullptr ||
                           memory->previousValues == nullptr || memory->weightedTargetValues == nullptr ||
                           memory->changedFlags == nullptr);
    if (memory->embeddedFaderData == nullptr || memory->groupEndFaderData == nullptr || memory->channelGroups == nullptr ||
        memory->groupEndFaders == nullptr || (constant.numEffects > 0 && memory->effects == nullptr) ||
        memory->resultingMuteStates == nullptr || parametersMissing ||
        (constant.numExposedParameters > 0 && memory->exposedOverrides == nullptr))
    {
        // Works on a half-filled record, because everything not yet allocated or created is still
        // null.
        DestroyAudioMixerMemory(memory, constant, system, allocator);
        return nullptr;
    }

    // Sound sent to this group is silent. FindChannelGroup returns it in place of a muted group.
    ORVEX_MIXER_CHECK(system->createChannelGroup("MuteGroup", &memory->muteGroup));
    if (memory->muteGroup != nullptr)
        ORVEX_MIXER_CHECK(memory->muteGroup->setMute(true));

    int sampleRate = 0, outputChannels = 0;
    if (system->getSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr) != FMOD::kOK)
    {
        sampleRate = 48000;
        outputChannels = 8;
    }
    // A successful query can still leave a rate of 0, and FillFaderTimes divides by it.
    if (sampleRate <= 0)
        sampleRate = 48000;
    unsigned bufferLength = 0;
    int buffers = 0;
    // A length of 0 makes the slice size 0, so no side-chain memory is allocated and sends later
    // find no buffer at their target.
    if (system->getDSPBufferSize(&bufferLength, &buffers) != FMOD::kOK)
        bufferLength = 0;

    for (UInt32 g = 0; g < groups; ++g)
    {
        // Each group starts with its volume applied by the end fader; CreateEffects moves the flag
        // if the group has an embedded one. Gains are set to 1 because the zeroed memory would
        // mean silence, and target and current agree so there is nothing to ramp.
        memory->groupEndFaderData[g].flags |= ChannelGroupData::kApplyGain;
        memory->groupEndFaderData[g].targetGain = memory->groupEndFaderData[g].currentGain = 1.0f;
        memory->embeddedFaderData[g].targetGain = memory->embeddedFaderData[g].currentGain = 1.0f;
        const char* name = GetNameFromBuffer(constant.groupNameBuffer.Get(), constant.groupNameBufferLength, g);
        ORVEX_MIXER_CHECK(system->createChannelGroup(name != nullptr ? name : "", &memory->channelGroups[g]));
    }
    // Group 0 is the root of the tree. Hanging it under the muted group keeps the whole mixer
    // silent until AssignOutputGroup gives it another parent.
    if (memory->muteGroup != nullptr && memory->channelGroups[0] != nullptr)
        ORVEX_MIXER_CHECK(memory->muteGroup->addGroup(memory->channelGroups[0]));
    // A separate pass, since a parent may have a higher index than its child and must exist first.
    // It starts at 1 because the root's parent index is not used.
    for (UInt32 g = 1; g < groups; ++g)
    {
        FMOD::ChannelGroup* parent = memory->channelGroups[constant.groups[g].parentConstantIndex];
        if (parent != nullptr && memory->channelGroups[g] != nullptr)
            ORVEX_MIXER_CHECK(parent->addGroup(memory->channelGroups[g]));
    }

    // Side-chain slices: one per user, each the kit's block, never longer than a buffer holds.
    const size_t slice = std::min(size_t(std::max(outputChannels, 1)) * size_t(bufferLength),
                                  size_t(kAudioSideChainBufferFloats));
    // If this allocation fails, building goes on without side chains. That is why it is not among
    // the required blocks tested above.
    if (constant.numSideChainBuffers > 0 && slice > 0)
        memory->sideChainMemory = AllocateArray<float>(allocator, size_t(constant.numSideChainBuffers) * slice);
    UInt32 nextSlice = 0;
    // Slices go out in effect order until numSideChainBuffers is used up; users after that keep a
    // null buffer. This has to come before CreateEffects, which hands the pointers to the units
    // and copies them for sends.
    for (UInt32 e = 0; e < constant.numEffects && memory->sideChainMemory != nullptr; ++e)
        if (IsSideChainUser(constant, constant.effects[e]) && nextSlice < constant.numSideChainBuffers)
            memory->effects[e].sideChainBuffer = memory->sideChainMemory + size_t(nextSlice++) * slice;

    CreateEffects(constant, *memory, system, sampleRate);

    // Runs after CreateEffects, because an embedded fader there may have taken over the gain and
    // left this fader nothing to do.
    for (UInt32 g = 0; g < groups; ++g)
    {
        ChannelGroupData& data = memory->groupEndFaderData[g];
        if ((data.flags & (ChannelGroupData::kApplyGain | ChannelGroupData::kMetering)) == 0)
            continue;
        memory->groupEndFaders[g] = CreateMixerDSP(kMixerEffectVUFader, system, &data, nullptr);
        FillFaderTimes(data, sampleRate);
        if (memory->groupEndFaders[g] != nullptr)
            AddBypassed(memory->channelGroups[g], memory->groupEndFaders[g]);
    }

    // Gives an effect with a wet mix a second path around it: the unit feeding it is also
    // connected to the unit it feeds. All units must be in their chains by now, because adding one
    // later would change these neighbours. Ducking, receive and send effects get no such path;
    // their wet level is kept in the EffectMemory their units were created with.
    for (UInt32 e = 0; e < constant.numEffects; ++e)
    {
        EffectMemory& em = memory->effects[e];
        em.wetConnection = em.dryConnection = nullptr;
        em.wetLevel = em.dsp != nullptr ? 1.0f : 0.0f;
        const EffectConstant& effect = constant.effects[e];
        if (effect.type == kEffectDuckVolume || effect.type == kEffectReceive || effect.type == kEffectSend ||
            em.dsp == nullptr || effect.wetMixLevelIndex == kNoIndex)
            continue;
        FMOD::DSP* feeding = nullptr;
        FMOD::DSP* fed = nullptr;
        if (ORVEX_MIXER_CHECK(em.dsp->getInput(0, &feeding, nullptr)) &&
            ORVEX_MIXER_CHECK(em.dsp->getOutput(0, &fed, &em.wetConnection)))
            ORVEX_MIXER_CHECK(fed->addInput(feeding, &em.dryConnection));
    }

    // Clamps to the existing snapshots: with three of them, 7 becomes 2 and -1 becomes 0. With
    // none, the target is -1, which the update ignores.
    memory->targetSnapshot =
        constant.numSnapshots == 0
            ? -1
            : (initialSnapshotIndex < 0 ? 0 : std::min(initialSnapshotIndex, SInt32(constant.numSnapshots) - 1));
    for (UInt32 p = 0; p < parameters; ++p)
    {
        // The marker differs from ordinary values, so the first update finds the parameters
        // changed and sends them to the kit.
        memory->previousValues[p] = UNINITIALIZED_SNAPSHOT;
        memory->startValues[p] = constant.snapshots[0].values[p];
    }
    // In this array the marker means that no override is set.
    for (UInt32 x = 0; x < constant.numExposedParameters; ++x)
        memory->exposedOverrides[x] = UNINITIALIZED_SNAPSHOT;
    // A finished transition, so the first update lands on the target snapshot whatever the start
    // values are.
    memory->transitionProgress = 1.0f;
    memory->transitionDuration = 0.0f;
    memory->weightedMix = false;

    // The chains are complete, so the bypass set by AddBypassed can go. The update below sets it
    // again where a wet level calls for it.
    for (UInt32 e = 0; e < constant.numEffects; ++e)
        if (memory->effects[e].dsp != nullptr)
            ORVEX_MIXER_CHECK(memory->effects[e].dsp->setBypass(false));
    for (UInt32 g = 0; g < groups; ++g)
        if (memory->groupEndFaders[g] != nullptr)
            ORVEX_MIXER_CHECK(memory->groupEndFaders[g]->setBypass(false));
    if (enableSuspend)
        memory->groupEndFaderData[0].flags |= ChannelGroupData::kSuspendMeasurement;
    // Sends the starting values to the kit. With suspending enabled, the large threshold also lets
    // the new mixer go idle at once, since nothing is playing and the level and countdown start at
    // 0.
    UpdateAudioMixerMemory(constant, *memory, 0.0f, system, 10000.0f);
    return memory;
}

// The constant must have the same counts as at creation, because they bound the loops here. Units
// are released and the system updated before any block is returned, as the units were created with
// pointers into the effects, the fader data and the side-chain memory.
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, FMOD::System* system,
                             kinetra::memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    if (memory->effects != nullptr)
        for (UInt32 e = 0; e < constant.numEffects; ++e)
            if (memory->effects[e].dsp != nullptr)
                ORVEX_MIXER_CHECK(memory->effects[e].dsp->release());
    for (UInt32 g = 0; g < constant.numGroups; ++g)
    {
        if (memory->groupEndFaders != nullptr && memory->groupEndFaders[g] != nullptr)
            ORVEX_MIXER_CHECK(memory->groupEndFaders[g]->release());
        if (memory->channelGroups != nullptr && memory->channelGroups[g] != nullptr)
            ORVEX_MIXER_CHECK(memory->channelGroups[g]->release());
    }
    if (memory->muteGroup != nullptr)
        ORVEX_MIXER_CHECK(memory->muteGroup->release());
    if (system != nullptr)
        ORVEX_MIXER_CHECK(system->update());
    void* blocks[] = {memory->resultingMuteStates, memory->embeddedFaderData, memory->groupEndFaderData,
                      memory->channelGroups, memory->groupEndFaders, memory->effects, memory->startValues,
                      memory->currentValues, memory->previousValues, memory->changedFlags,
                      memory->weightedTargetValues, memory->exposedOverrides, memory->sideChainMemory};
    for (void* block : blocks)
        ReturnBlock(allocator, block);
    allocator.Deallocate(memory);
}

// Moves the root group, and the whole tree with it, under the target. A null target leaves the
// present parent, which after creation is the mute group.
void AssignOutputGroup(const AudioMixerConstant&, AudioMixerMemory& memory, FMOD::ChannelGroup* target)
{
    if (target != nullptr && memory.channelGroups[0] != nullptr)
        ORVEX_MIXER_CHECK(target->addGroup(memory.channelGroups[0]));
}

// Gives the group that new sound should be routed to, which for a muted group is the mute group.
// Channels already playing are not moved by this. Null means an unknown guid or a group that could
// not be created.
FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, AudioMixerMemory& memory,
                                     const OrvexGUID& guid)
{
    const int g = FindGroupIndex(constant, guid);
    if (g < 0)
        return nullptr;
    return memory.resultingMuteStates[g] != 0 ? memory.muteGroup : memory.channelGroups[g];
}

// Records the state for FindChannelGroup and passes it to the group's effects as a flag. It does
// not change the volume or move channels.
void SetResultingMuteState(const AudioMixerConstant& constant, AudioMixerMemory& memory, UInt32 groupIndex,
                           bool mute)
{
    if (groupIndex >= constant.numGroups)
        return;
    memory.resultingMuteStates[groupIndex] = mute ? 1 : 0;
    for (UInt32 e = 0; e < constant.numEffects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        FMOD::DSP* dsp = memory.effects[e].dsp;
        if (effect.groupConstantIndex != groupIndex || effect.type < 0 || dsp == nullptr)
            continue;
        void* user = nullptr;
        // A unit without user data has no effect state to flag. Where there is user data on a type
        // from 0 up, it must be an OrvexAudioEffectState, because the cast below is unchecked.
        if (!ORVEX_MIXER_CHECK(dsp->getUserData(&user)) || user == nullptr)
            continue;
        OrvexAudioEffectState* state = static_cast<OrvexAudioEffectState*>(user);
        if (mute)
            state->flags |= OrvexAudioEffectStateFlags_IsMuted;
        else
            state->flags &= ~UInt32(OrvexAudioEffectStateFlags_IsMuted);
    }
}

// Needed after a change to a bypass setting of an effect or group: the per-frame update looks at
// the bypass only when an effect's wet level has changed.
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (UInt32 e = 0; e < constant.numEffects; ++e)
        ApplyBypass(constant, memory, e);
}

// A result of 0 can also mean an unknown effect, one without a unit or a failed query.
float GetCPUUsage(const AudioMixerConstant& constant, AudioMixerMemory& memory, const OrvexGUID& effectGUID)
{
    const int e = FindEffectIndex(constant, effectGUID);
    float usage = 0.0f;
    if (e < 0 || memory.effects[e].dsp == nullptr || !ORVEX_MIXER_CHECK(memory.effects[e].dsp->getCPUUsage(&usage)))
        return 0.0f;
    return usage;
}

// Hands the request to the effect's own callback, reached from the unit's user data through its
// state and description. The buffer must have room for numSamples floats. False covers a missing
// unit, state or callback as well as a callback that reports an error.
bool GetFloatBuffer(const AudioMixerConstant& constant, AudioMixerMemory& memory, const OrvexGUID& effectGUID,
                    const char* name, float* buffer, int numSamples)
{
    const int e = FindEffectIndex(constant, effectGUID);
    if (e < 0 || memory.effects[e].dsp == nullptr)
        return false;
    void* user = nullptr;
    if (!ORVEX_MIXER_CHECK(memory.effects[e].dsp->getUserData(&user)) || user == nullptr)
        return false;
    OrvexAudioEffectState* state = static_cast<OrvexAudioEffectState*>(user);
    const AudioEffectInternalDescription* description = static_cast<AudioEffectInternalDescription*>(state->description);
    if (description == nullptr || description->definition.getfloatbuffer == nullptr)
        return false;
    // The interface's callbacks return 0 for success.
    return description->definition.getfloatbuffer(state, name, buffer, numSamples) == 0;
}

// Works in a fixed order: blend the values, lay the overrides on top, mark what differs from the
// last update, then send just those to the groups and units. Suspending is decided last.
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime,
                            FMOD::System* system, float suspendThreshold)
{
    // A duration of 0 or less finishes at once and avoids the division. With a duration of 2 s and
    // steps of 0.5 s, progress goes 0.25, 0.5, 0.75, 1 and then stays at 1.
    if (memory.transitionDuration <= 0.0f)
        memory.transitionProgress = 1.0f;
    else
        memory.transitionProgress += deltaTime / memory.transitionDuration;
    memory.transitionProgress = std::min(memory.transitionProgress, 1.0f);
    const float t = memory.transitionProgress;
    const UInt32 parameters = memory.numParameters;
    float* current = memory.currentValues;
    const float* start = memory.startValues;

    // A weighted mix blends linearly throughout; the curves belong to single snapshots.
    if (parameters > 0 && memory.weightedMix)
    {
        for (UInt32 p = 0; p < parameters; ++p)
        {
            const float s = start[p], v = memory.weightedTargetValues[p];
            current[p] = s == v ? v : s + (v - s) * t;
        }
    }
    else if (parameters > 0 && memory.targetSnapshot >= 0 && UInt32(memory.targetSnapshot) < constant.numSnapshots)
    {
        const SnapshotConstant& snapshot = constant.snapshots[memory.targetSnapshot];
        // If a snapshot holds fewer values than there are parameters, the rest keep their last
        // current value.
        const UInt32 values = std::min(parameters, snapshot.numValues);
        for (UInt32 p = 0; p < values; ++p)
        {
            const float s = start[p], v = snapshot.values[p];
            current[p] = s == v ? v : s + (v - s) * t;
        }
        // Replaces the linear result for the parameters that have a curve of their own.
        for (UInt32 k = 0; k < snapshot.numTransitions; ++k)
        {
            const UInt32 p = snapshot.transitionIndices[k];
            if (p < values && start[p] != snapshot.values[p])
                current[p] = Curve(snapshot.transitionTypes[k], start[p], snapshot.values[p], t);
        }
    }
    // Comes after blending so that an override wins over the snapshot. It is stored in the current
    // values, so a transition started later sets out from the overridden value.
    for (UInt32 x = 0; x < memory.numExposedParameters; ++x)
    {
        const UInt32 p = constant.exposedParameterIndices[x];
        if (memory.exposedOverrides[x] != UNINITIALIZED_SNAPSHOT && p < parameters)
            current[p] = memory.exposedOverrides[x];
    }
    for (UInt32 p = 0; p < parameters; ++p)
        memory.changedFlags[p] = Changed(current[p], memory.previousValues[p]) ? 1 : 0;
    // An index beyond the parameter count reads as unchanged. The uses of current[] below
    // therefore need no range check of their own.
    auto changed = [&](UInt32 p) { return p < parameters && memory.changedFlags[p] != 0; };

    int rate = 0;
    if (system != nullptr)
        ORVEX_MIXER_CHECK(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));

    for (UInt32 g = 0; g < constant.numGroups; ++g)
    {
        const GroupConstant& group = constant.groups[g];
        FMOD::ChannelGroup* channelGroup = memory.channelGroups[g];
        if (changed(group.volumeIndex))
        {
            const float gain = DecibelToGain(current[group.volumeIndex]);
            ChannelGroupData* faders[2] = {&memory.groupEndFaderData[g], &memory.embeddedFaderData[g]};
            // The gain goes to whichever fader holds kApplyGain, and to the kit as an audibility
            // factor. The group's own volume is not touched.
            for (ChannelGroupData* data : faders)
                if ((data->flags & ChannelGroupData::kApplyGain) != 0)
                {
                    data->targetGain = gain;
                    if (channelGroup != nullptr)
                        ORVEX_MIXER_CHECK(channelGroup->setAudibilityFactor(gain));
                }
        }
        if (changed(group.pitchIndex) && channelGroup != nullptr)
            ORVEX_MIXER_CHECK(channelGroup->setPitch(current[group.pitchIndex]));
    }

    for (UInt32 e = 0; e < constant.numEffects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        EffectMemory& em = memory.effects[e];
        if (em.dsp == nullptr || !changed(effect.wetMixLevelIndex))
            continue;
        const float w = DecibelToGain(current[effect.wetMixLevelIndex]);
        em.wetLevel = w;
        if (em.wetConnection != nullptr)
        {
            // At -6 dB the wet path gets about 0.5 and the dry one the other half; at -80 dB the
            // dry path carries everything.
            ORVEX_MIXER_CHECK(em.wetConnection->setMix(w));
            // The dry path carries what the wet one leaves out, at unity: the preceding effect's
            // level is already a gain and is not converted again.
            if (em.dryConnection != nullptr)
                ORVEX_MIXER_CHECK(em.dryConnection->setMix(1.0f - w));
        }
        // Must follow the new wetLevel, which WantedBypass reads.
        ApplyBypass(constant, memory, e);
    }
    for (UInt32 e = 0; e < constant.numEffects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        FMOD::DSP* dsp = memory.effects[e].dsp;
        if (dsp == nullptr)
            continue;
        // k is the unit's own parameter number, and parameterIndices[k] is where its value sits in
        // the mixer's list.
        for (UInt32 k = 0; k < effect.numParameters; ++k)
            if (changed(effect.parameterIndices[k]))
                ORVEX_MIXER_CHECK(dsp->setParameter(int(k), current[effect.parameterIndices[k]]));
    }
    // Done after everything has been sent, as the next update compares against it. A value the kit
    // refused is not sent again until it changes.
    if (parameters > 0)
        std::memcpy(memory.previousValues, current, sizeof(float) * parameters);

    FMOD::ChannelGroup* master = memory.channelGroups[0];
    ChannelGroupData& data = memory.groupEndFaderData[0];
    // Called on every update while something plays, which wakes the mixer if needed and keeps
    // renewing the countdown. Suspending then needs silence, a level below the threshold and a
    // countdown that has reached 0.
    if (IsAnyChannelPlaying(master))
        SetSuspended(memory, false);
    else if ((data.flags & ChannelGroupData::kSuspendMeasurement) != 0 && suspendThreshold > data.sideChainLevel &&
             data.countdown == 0)
    {
        FMOD::DSP* head = nullptr;
        // No longer 0, so the test above does not fire again on each silent update. It stays -1
        // until SetSuspended finds the mixer active with sound playing.
        data.countdown = -1;
        if (master != nullptr && ORVEX_MIXER_CHECK(master->getDSPHead(&head)) && head != nullptr)
            ORVEX_MIXER_CHECK(head->setActive(false));
    }
}

// Starts from the values of the last update, so even a transition interrupted halfway goes on
// without a jump. Asking again for the present target changes just the duration: at progress 0.5,
// a new duration of 4 s leaves 2 s to go. An index out of range is stored, and the update then
// leaves the values where they are.
void TransitionToSnapshot(AudioMixerMemory& memory, int snapshotIndex, float seconds)
{
    // SetWeightedMix leaves targetSnapshot as it was, so the flag is needed to restart when going
    // back from a mix to that same snapshot.
    if (snapshotIndex != memory.targetSnapshot || memory.weightedMix)
    {
        if (memory.numParameters > 0)
            std::memcpy(memory.startValues, memory.currentValues, sizeof(float) * memory.numParameters);
        memory.transitionProgress = 0.0f;
        memory.weightedMix = false;
        memory.targetSnapshot = snapshotIndex;
    }
    memory.transitionDuration = seconds;
}

// Builds the target as an average of the snapshots by weight and starts towards it from the
// current values. Weights 3 and 1 become 0.75 and 0.25, so values of -10 and -30 give -15. Unlike
// TransitionToSnapshot it starts over on every call, even with the same mix.
void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const int* snapshotIndices,
                    const float* weights, int count, float seconds)
{
    const UInt32 parameters = memory.numParameters;
    for (UInt32 p = 0; p < parameters; ++p)
        memory.weightedTargetValues[p] = 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += weights[i] > 0.0f ? weights[i] : 0.0f;
    // Negative weights count as 0, and a sum of 0 gives a scale of 0 instead of a division by
    // zero.
    const float scale = sum > 0.0f ? 1.0f / sum : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const int s = snapshotIndices[i];
        if (s < 0 || UInt32(s) >= constant.numSnapshots)
            continue;
        const float weight = (weights[i] > 0.0f ? weights[i] : 0.0f) * scale;
        const SnapshotConstant& snapshot = constant.snapshots[s];
        const UInt32 values = std::min(parameters, snapshot.numValues);
        for (UInt32 p = 0; p < values; ++p)
            memory.weightedTargetValues[p] += snapshot.values[p] * weight;
    }
    if (parameters > 0)
        std::memcpy(memory.startValues, memory.currentValues, sizeof(float) * parameters);
    memory.transitionProgress = 0.0f;
    memory.weightedMix = true;
    memory.transitionDuration = seconds;
}

// Takes effect at the next update and holds until it is cleared. An index out of range is ignored,
// and passing UNINITIALIZED_SNAPSHOT removes the override.
void SetExposedProperty(AudioMixerMemory& memory, int index, float value)
{
    if (index >= 0 && UInt32(index) < memory.numExposedParameters)
        memory.exposedOverrides[index] = value;
}

void ClearExposedProperty(AudioMixerMemory& memory, int index)
{
    SetExposedProperty(memory, index, UNINITIALIZED_SNAPSHOT);
}

// Returns the value in use, whether it comes from a snapshot or an override. One that was just set
// shows up after the next update.
float GetExposedPropertyValue(AudioMixerMemory& memory, int index)
{
    if (index < 0 || UInt32(index) >= memory.numExposedParameters || memory.constant == nullptr)
        return UNINITIALIZED_SNAPSHOT;
    return GetLiveValue(memory, int(memory.constant->exposedParameterIndices[index]));
}

// Copies the overrides, not the live values, with the marker where none is set. Giving the same
// array to SetExposedParameterValues therefore restores unset entries too. The count must match
// exactly, or nothing is copied.
bool CopyExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory, float* values,
                                int count)
{
    if (count < 0 || UInt32(count) != constant.numExposedParameters)
        return false;
    if (count > 0)
        std::memcpy(values, memory.exposedOverrides, sizeof(float) * size_t(count));
    return true;
}

bool SetExposedParameterValues(const AudioMixerConstant& constant, const float* values, int count,
                               AudioMixerMemory& memory)
{
    if (count < 0 || UInt32(count) != constant.numExposedParameters)
        return false;
    if (count > 0)
        std::memcpy(memory.exposedOverrides, values, sizeof(float) * size_t(count));
    return true;
}

void ClearExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (UInt32 x = 0; x < constant.numExposedParameters && x < memory.numExposedParameters; ++x)
        memory.exposedOverrides[x] = UNINITIALIZED_SNAPSHOT;
}

float GetLiveValue(AudioMixerMemory& memory, int parameterIndex)
{
    if (parameterIndex < 0 || UInt32(parameterIndex) >= memory.numParameters)
        return UNINITIALIZED_SNAPSHOT;
    return memory.currentValues[parameterIndex];
}

// Switches the head unit of the root group on or off. Without a root group or head it does
// nothing.
void SetSuspended(AudioMixerMemory& memory, bool suspend)
{
    FMOD::ChannelGroup* master = memory.channelGroups != nullptr ? memory.channelGroups[0] : nullptr;
    FMOD::DSP* head = nullptr;
    if (master == nullptr || master->getDSPHead(&head) != FMOD::kOK || head == nullptr)
        return;
    bool active = false;
    ORVEX_MIXER_CHECK(head->getActive(&active));
    // The countdown is renewed only if the mixer was already active. After a suspension the first
    // call just wakes it, and the next sets the countdown to one second of samples, such as 48000
    // at 48 kHz.
    if (!suspend && active)
    {
        FMOD::System* system = nullptr;
        ORVEX_MIXER_CHECK(head->getSystemObject(&system));
        memory.groupEndFaderData[0].countdown = SampleRateOf(system);
    }
    ORVEX_MIXER_CHECK(head->setActive(!suspend));
}

// Without a root group or head the answer is false, but if the head's state cannot be read it is
// true.
bool IsSuspended(AudioMixerMemory& memory)
{
    FMOD::ChannelGroup* master = memory.channelGroups != nullptr ? memory.channelGroups[0] : nullptr;
    FMOD::DSP* head = nullptr;
    if (master == nullptr || master->getDSPHead(&head) != FMOD::kOK || head == nullptr)
        return false;
    bool active = false;
    if (head->getActive(&active) != FMOD::kOK)
        return true;
    return !active;
}

// Looks at the group's own channels first, then goes down through its child groups, and stops at
// the first one playing. Channels and groups the kit fails to return count as silent.
bool IsAnyChannelPlaying(FMOD::ChannelGroup* channelGroup)
{
    if (channelGroup == nullptr)
        return false;
    int channels = 0;
    if (channelGroup->getNumChannels(&channels) == FMOD::kOK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (channelGroup->getChannel(i, &channel) == FMOD::kOK && channel != nullptr &&
                channel->isPlaying(&playing) == FMOD::kOK && playing)
                return true;
        }
    int groups = 0;
    if (channelGroup->getNumGroups(&groups) == FMOD::kOK)
        for (int i = 0; i < groups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (channelGroup->getGroup(i, &child) == FMOD::kOK && IsAnyChannelPlaying(child))
                return true;
        }
    return false;
}
} // namespace mixer
} // namespace audio
