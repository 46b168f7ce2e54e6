#pragma once

// A mixer's baked description and its run-time record. The constant is flat arrays that refer to
// each other by index: groups (master first), effects, snapshots holding one value per mixer
// parameter, the names of groups, snapshots and plug-in effects as packed strings, and the exposed
// parameters as name hashes. Every array is a block of the mixer's allocator behind an offset
// pointer; arrays sharing a count share one field.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/OrvexGUID.h"
#include "Runtime/Utilities/Types.h"

#include <atomic>
#include <string>
#include <vector>

namespace FMOD
{
class System;
class ChannelGroup;
class DSP;
class DSPConnection;
} // namespace FMOD
namespace kinetra
{
namespace memory
{
class Allocator;
}
} // namespace kinetra
class AudioEffectInternalDefinition;

namespace audio
{
namespace mixer
{
// A value equal to it is unset.
extern const float UNINITIALIZED_SNAPSHOT;
const UInt32 kNoIndex = 0xFFFFFFFFu;

// Effect types: negative ones are the mixer's own, 1 to 999 the kit's built-in DSP types, from
// 1000 plug-in effects named by entry (type - 1000) of the plug-in name buffer.
enum
{
    kEffectDuckVolume = -5,
    kEffectReceive = -4,
    kEffectSend = -3,
    kEffectEmbeddedFader = -2,
    kEffectFirstPlugin = 1000,
};

struct GroupConstant
{
    SInt32 parentConstantIndex;
    UInt32 volumeIndex;
    UInt32 pitchIndex;
    bool mute;
    bool solo;
    bool bypassEffects;

    static const char* GetTypeString() { return "GroupConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct EffectConstant
{
    SInt32 type;
    UInt32 groupConstantIndex;
    UInt32 sendTargetEffectIndex;
    UInt32 wetMixLevelIndex;
    UInt32 prevEffectIndex;
    bool bypass;
    UInt32 numParameters;
    OffsetPtr<UInt32> parameterIndices;

    static const char* GetTypeString() { return "EffectConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SnapshotConstant
{
    UInt32 nameHash;
    UInt32 numValues;
    OffsetPtr<float> values;
    UInt32 numTransitions;
    OffsetPtr<UInt32> transitionTypes;
    OffsetPtr<UInt32> transitionIndices;
    // Read-time only: the two transition arrays came with different counts.
    bool countsDiffer;

    static const char* GetTypeString() { return "SnapshotConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct AudioMixerConstant
{
    UInt32 numGroups;
    OffsetPtr<GroupConstant> groups;
    OffsetPtr<OrvexGUID> groupGUIDs;
    UInt32 numEffects;
    OffsetPtr<EffectConstant> effects;
    OffsetPtr<OrvexGUID> effectGUIDs;
    UInt32 numSideChainBuffers;
    UInt32 numSnapshots;
    OffsetPtr<SnapshotConstant> snapshots;
    OffsetPtr<OrvexGUID> snapshotGUIDs;
    UInt32 groupNameBufferLength;
    OffsetPtr<char> groupNameBuffer;
    UInt32 snapshotNameBufferLength;
    OffsetPtr<char> snapshotNameBuffer;
    UInt32 pluginEffectNameBufferLength;
    OffsetPtr<char> pluginEffectNameBuffer;
    UInt32 numExposedParameters;
    OffsetPtr<UInt32> exposedParameterNames;
    OffsetPtr<UInt32> exposedParameterIndices;
    // Read-time only: two arrays that share a count came with different ones.
    bool countsDiffer;

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // Values per snapshot: the first snapshot's count, 0 without snapshots.
    UInt32 GetParameterCount() const;
};

// A word the mixer thread shares with the main thread without a lock. Every access is relaxed:
// neither side orders other memory by it, each only needs a whole value.
template <class T> class RelaxedWord
{
  public:
    RelaxedWord(T value = T())
        : m_Value(value)
    {
    }
    operator T() const { return m_Value.load(std::memory_order_relaxed); }
    RelaxedWord& operator=(T value)
    {
        m_Value.store(value, std::memory_order_relaxed);
        return *this;
    }
    RelaxedWord& operator|=(T bits)
    {
        m_Value.fetch_or(bits, std::memory_order_relaxed);
        return *this;
    }
    RelaxedWord& operator&=(T bits)
    {
        m_Value.fetch_and(bits, std::memory_order_relaxed);
        return *this;
    }

  private:
    std::atomic<T> m_Value;
};

// The user data of a fader: its gains, metering and the master group's suspend measurement.
struct ChannelGroupData
{
    enum
    {
        kApplyGain = 1,
        kMetering = 2,
        kSuspendMeasurement = 4,
    };
    struct Meter
    {
        float peak;
        float heldPeak;
        float meanSquare;
        float heldMeanSquare;
        SInt32 peakHold;
        SInt32 meanSquareHold;
    };
    RelaxedWord<float> targetGain;
    float currentGain;
    float vuCoefficient;
    float peakRelease;
    float holdDecay;
    RelaxedWord<float> sideChainLevel;
    SInt32 holdTime;
    RelaxedWord<UInt32> flags;
    RelaxedWord<SInt32> countdown;
    // Output channels 0 to 7, then the maxima over all channels.
    Meter meters[9];

    float GetMeasuredVULevel(int channel) const;
    float GetMeasuredPeakLevel(int channel) const;
    // The metering coefficients for a sample rate.
    void SetTimeConstants(int sampleRate);
};

struct EffectMemory
{
    FMOD::DSP* dsp;
    FMOD::DSPConnection* wetConnection;
    FMOD::DSPConnection* dryConnection;
    // Linear gain; read by a send on the mixer thread.
    RelaxedWord<float> wetLevel;
    float* sideChainBuffer;
};

// The per-mixer run-time record, in its order; built and torn down by the mixer's DSP graph.
struct AudioMixerMemory
{
    FMOD::ChannelGroup** channelGroups;
    FMOD::DSP** groupEndFaders;
    ChannelGroupData* embeddedFaderData;
    ChannelGroupData* groupEndFaderData;
    EffectMemory* effects;
    UInt32 numParameters;
    float* startValues;
    float* currentValues;
    float* previousValues;
    UInt8* changedFlags;
    float* exposedOverrides;
    float transitionProgress;
    float transitionDuration;
    float* weightedTargetValues;
    bool weightedMix;
    SInt32 targetSnapshot;
    UInt8* resultingMuteStates;
    FMOD::ChannelGroup* muteGroup;
    float* sideChainMemory;
    const AudioMixerConstant* constant;
    // The exposed parameters' count when built.
    UInt32 numExposedParameters;
};

// Reads a constant into a new record of allocator (or writes, or describes, one): a constant read
// that is not valid is refused with an error, its blocks returned and constant left null; the rest
// of the stream reads on.
template <class TransferFunction>
void TransferAudioMixerConstant(TransferFunction& transfer, AudioMixerConstant*& constant,
                                kinetra::memory::Allocator& allocator);
// Empty when every count, index and name buffer is sound; else what is not.
std::string ValidateAudioMixerConstant(const AudioMixerConstant& constant);
// Returns every array and then the record.
void DestroyAudioMixerConstant(AudioMixerConstant* constant, kinetra::memory::Allocator& allocator);

// The CRC-32 of a name.
UInt32 HashMixerName(const char* name);
// Entry index of a buffer of zero-terminated names; null past its end.
const char* GetNameFromBuffer(const char* buffer, UInt32 length, UInt32 index);

int FindGroupIndex(const AudioMixerConstant& constant, const OrvexGUID& guid);
int FindEffectIndex(const AudioMixerConstant& constant, const OrvexGUID& guid);
int GetSnapshotIndex(const AudioMixerConstant& constant, const char* name);
bool ValidateSnapshotIndex(const AudioMixerConstant& constant, int index);
int GetExposedPropertyIndex(const AudioMixerConstant& constant, const char* name);
std::string GetGroupNameFromGUID(const AudioMixerConstant& constant, const OrvexGUID& guid);
std::string GetGroupPathFromGUID(const AudioMixerConstant& constant, const OrvexGUID& guid);
void GetGroupGUIDsContainingSubString(const AudioMixerConstant& constant, const char* subString,
                                      std::vector<OrvexGUID>& guids);
AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, int type);

// 2 to the power x to within a few tenths of a percent (x below -127 counts as -127).
float FastExp2(float x);
// Decibels as an amplitude gain: exactly 0 at -80 dB or below.
float DecibelToGain(float decibels);
// Decibels as a power ratio.
float DecibelToPower(float decibels);

// The mixer's kit objects: a channel group per group arranged as the group tree under a muted
// "MuteGroup", each group's effects in order, a fader at each group's end (unless it has an
// embedded one), wet and dry connections around effects with a wet level; then one update lands on
// the initial snapshot. Null when the constant cannot be laid out in memory.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system,
                                         kinetra::memory::Allocator& allocator, int initialSnapshotIndex,
                                         bool enableSuspend);
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, FMOD::System* system,
                             kinetra::memory::Allocator& allocator);
// The master group plays into target.
void AssignOutputGroup(const AudioMixerConstant& constant, AudioMixerMemory& memory, FMOD::ChannelGroup* target);
// The group's channel group, "MuteGroup" while the group is muted, null for an unknown group.
FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, AudioMixerMemory& memory,
                                     const OrvexGUID& guid);
void SetResultingMuteState(const AudioMixerConstant& constant, AudioMixerMemory& memory, UInt32 groupIndex,
                           bool mute);
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
float GetCPUUsage(const AudioMixerConstant& constant, AudioMixerMemory& memory, const OrvexGUID& effectGUID);
// True when the effect's buffer callback succeeded (returned 0).
bool GetFloatBuffer(const AudioMixerConstant& constant, AudioMixerMemory& memory, const OrvexGUID& effectGUID,
                    const char* name, float* buffer, int numSamples);

// The per-frame step: moves the values along the transition, applies overrides, pushes the
// changed ones, and suspends an idle mixer whose output power is below suspendThreshold (0: never).
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime,
                            FMOD::System* system, float suspendThreshold);
void TransitionToSnapshot(AudioMixerMemory& memory, int snapshotIndex, float seconds);
void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const int* snapshotIndices,
                    const float* weights, int count, float seconds);
void SetExposedProperty(AudioMixerMemory& memory, int index, float value);
void ClearExposedProperty(AudioMixerMemory& memory, int index);
float GetExposedPropertyValue(AudioMixerMemory& memory, int index);
bool CopyExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory, float* values,
                                int count);
bool SetExposedParameterValues(const AudioMixerConstant& constant, const float* values, int count,
                               AudioMixerMemory& memory);
void ClearExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory);
float GetLiveValue(AudioMixerMemory& memory, int parameterIndex);
void SetSuspended(AudioMixerMemory& memory, bool suspend);
bool IsSuspended(AudioMixerMemory& memory);
bool IsAnyChannelPlaying(FMOD::ChannelGroup* channelGroup);
} // namespace mixer
} // namespace audio
