#pragma once

// Audio effects that are not filter components reach the sound kit through one adapter: an
// OrvexAudioEffectDefinition (a plug-in's, or one the engine fills for its own effects) becomes a
// kit DSP description whose callbacks forward to the definition's with an OrvexAudioEffectState.
// The process-wide definition list holds the effects of every loaded plug-in. Main thread, except
// the forwarders, which run where the kit calls them (process on its mixer thread).

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioPluginInterface.h"

// Floats of one side-chain buffer: 8 channels of the longest block the kit mixes. Readers and
// writers clamp to it whatever channel count and length a block has.
enum
{
    kAudioSideChainMaxFrames = 8192,
    kAudioSideChainMaxChannels = 8,
    kAudioSideChainBufferFloats = kAudioSideChainMaxFrames * kAudioSideChainMaxChannels,
};

// Reference counted; freed with its arrays when the count reaches 0.
struct AudioEffectInternalDescription
{
    FMOD::DSPDescription kitDescription;
    // Its name is the key; its paramdefs point at parameterDefinitions.
    OrvexAudioEffectDefinition definition;
    int refCount;
    FMOD::DSPParameterDesc* kitParameters;
    OrvexAudioParameterDefinition* parameterDefinitions;

    static AudioEffectInternalDescription* Create(const OrvexAudioEffectDefinition& definition);
    // From a built-in kit type; failed is set (and the error logged) when it cannot be made.
    static AudioEffectInternalDescription* Create(int kitType, FMOD::System* system, bool& failed);
    // From an existing kit description and its parameter descriptors.
    static AudioEffectInternalDescription* Create(const FMOD::DSPDescription& description);
    void AddRef() { ++refCount; }
    void Release();
};

// A counted reference; assigning takes the new target before letting go of the old one.
class AudioEffectInternalDescriptionPtr
{
  public:
    AudioEffectInternalDescriptionPtr() {}
    explicit AudioEffectInternalDescriptionPtr(AudioEffectInternalDescription* adopted)
        : m_Target(adopted)
    {
    }
    AudioEffectInternalDescriptionPtr(const AudioEffectInternalDescriptionPtr& other)
    {
        Assign(other.m_Target);
    }
    AudioEffectInternalDescriptionPtr& operator=(const AudioEffectInternalDescriptionPtr& other)
    {
        Assign(other.m_Target);
        return *this;
    }
    ~AudioEffectInternalDescriptionPtr() { Assign(nullptr); }
    void Assign(AudioEffectInternalDescription* target);
    AudioEffectInternalDescription* Get() const { return m_Target; }
    AudioEffectInternalDescription* operator->() const { return m_Target; }

  private:
    AudioEffectInternalDescription* m_Target = nullptr;
};

class AudioEffectInternalDefinition
{
  public:
    // keepInstances: the definition keeps a ring of its live instances and releases their units
    // when it goes (the list's definitions); engine effects made for one creation pass false.
    AudioEffectInternalDefinition(const OrvexAudioEffectDefinition* definition, bool keepInstances);
    explicit AudioEffectInternalDefinition(int kitType);
    ~AudioEffectInternalDefinition();
    AudioEffectInternalDefinition(const AudioEffectInternalDefinition&) = delete;
    AudioEffectInternalDefinition& operator=(const AudioEffectInternalDefinition&) = delete;

    // A new unit whose state holds effectData and sideChainBuffer; null (nothing left behind) on failure.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer);

    const OrvexAudioEffectDefinition& GetDefinition() const { return m_Description->definition; }
    AudioEffectInternalDescription* GetDescription() const { return m_Description.Get(); }
    bool ConstructionFailed() const { return m_ConstructionFailed; }
    int GetKitType() const { return m_KitType; }
    // Live instances in the ring (0 without one).
    int CountInstances() const;

    bool m_Present = false;

  private:
    AudioEffectInternalDescriptionPtr m_Description;
    bool m_ConstructionFailed = false;
    int m_KitType = 0;
    OrvexAudioEffectState* m_Ring = nullptr;
};

// The definitions of the loaded plug-ins, refreshed from the plug-in registry on every call; null
// when there are none. count, when not null, receives the count.
AudioEffectInternalDefinition** GetAudioEffectDefinitions(int* count);
// The first definition named name (in definitions, or in the refreshed list when definitions is
// null or count 0); null when none is.
AudioEffectInternalDefinition*
GetAudioEffectDefinition(const char* name, AudioEffectInternalDefinition** definitions, int count);
// Destroys every listed definition (process exit and tests).
void ClearAudioEffectDefinitions();

// The display rules for a kit parameter: scale 100 for "%" with max 1, exponent 3 for "ms" and "Hz".
void FillParameterDisplay(OrvexAudioParameterDefinition& parameter);
