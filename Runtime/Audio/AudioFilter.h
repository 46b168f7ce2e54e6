#pragma once

#include <vector>

// The built-in filter components: each owns one kit unit and pushes its settings into it; the audio
// source or listener on the same game object splices the unit into its signal path.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AnimationCurve.h"

typedef FMOD::ReverbProperties ReverbProperties;
extern const ReverbProperties ReverbPresets[27];

class AudioFilter : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioFilter, Behaviour, 181)
    AudioFilter(MemLabelId label, ObjectCreationMode mode);
    ~AudioFilter() override;

    // Creates the unit when missing (bypassed while disabled); null without one.
    FMOD::DSP* GetDSP();
    void Init() { GetDSP(); }
    virtual void Update() {}
    void AddToManager() override;
    void RemoveFromManager() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void Cleanup();
    void ThreadedCleanup() {}

  protected:
    void Push(int index, float value);
    int m_Type = 0x10000;
    FMOD::DSP* m_DSP = nullptr;
};

#define ORVEX_AUDIO_FILTER_CLASS(Name, ID)                                                                   \
    ORVEX_DECLARE_OBJECT_CLASS(Name, AudioFilter, ID)                                                        \
    Name(MemLabelId label, ObjectCreationMode mode);                                                         \
    ~Name() override {}                                                                                      \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;                             \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;                              \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;                                      \
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;                               \
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;                                         \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;                                          \
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;                              \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                             \
    void Reset() override;                                                                                   \
    void CheckConsistency() override;                                                                        \
    void Update() override;

class AudioChorusFilter : public AudioFilter
{
    ORVEX_AUDIO_FILTER_CLASS(AudioChorusFilter, 166)
    float m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth;
};

class AudioDistortionFilter : public AudioFilter
{
    ORVEX_AUDIO_FILTER_CLASS(AudioDistortionFilter, 170)
    float m_DistortionLevel;
};

class AudioEchoFilter : public AudioFilter
{
    ORVEX_AUDIO_FILTER_CLASS(AudioEchoFilter, 168)
    UInt32 m_Delay;
    float m_DecayRatio, m_WetMix, m_DryMix;
};

class AudioHighPassFilter : public AudioFilter
{
    ORVEX_AUDIO_FILTER_CLASS(AudioHighPassFilter, 165)
    float m_CutoffFrequency, m_HighpassResonanceQ;
};

class AudioLowPassFilter : public AudioFilter
{
    ORVEX_AUDIO_FILTER_CLASS(AudioLowPassFilter, 169)
    float m_CutoffFrequency, m_LowpassResonanceQ;
    AnimationCurve m_LowpassLevelCustomCurve;
    bool m_NeedsCurveRescale = false;
    // The cutoff the curve gives at distance / maximum distance; nothing with fewer than 2 keys.
    void ApplyDistance(float normalisedDistance);
};

class AudioReverbFilter : public AudioFilter
{
    ORVEX_AUDIO_FILTER_CLASS(AudioReverbFilter, 164)
    float m_DryLevel, m_Room, m_RoomHF, m_RoomRolloff, m_DecayTime, m_DecayHFRatio, m_ReflectionsLevel,
        m_ReverbLevel, m_ReverbDelay, m_Diffusion, m_Density, m_HFReference, m_RoomLF, m_LFReference,
        m_ReflectionsDelay;
    int m_ReverbPreset;
    void SetReverbPreset(int preset);
    // Copies the preset row into the fields when one of 0 to 26 is chosen; anything else is the
    // user's values.
    void ChangeProperties();

  private:
    void SetDefaults();
};
#undef ORVEX_AUDIO_FILTER_CLASS

void RegisterAudioFilterClasses();

namespace Orvex
{
class GameObject;
}
// The units of the game object's built-in filters and script filters, in component order (a
// script's made when create is set); whether there was any.
bool GatherFilterUnits(Orvex::GameObject& gameObject, std::vector<FMOD::DSP*>& out, bool create);
