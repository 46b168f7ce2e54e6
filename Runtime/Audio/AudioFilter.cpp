/*
 * Connects audio filter components to the sound kit's DSP units and copies the components' fields
 * into unit parameters. A concrete filter names its kit type in its constructor; the shared base
 * creates the unit on the first GetDSP and owns it until cleanup. Values travel one way: Transfer,
 * Reset or a preset fills the fields, CheckConsistency clamps them, and Update pushes them by
 * parameter index. A push without a unit is dropped, so an Update has to follow creation. Enabling
 * and disabling only switch the unit's bypass, and GatherFilterUnits lists an object's units in
 * component order.
 */
#include "Runtime/Audio/AudioFilter.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>

// Instance, environment, environment diffusion, room, room HF, room LF, decay time, decay HF ratio,
// decay LF ratio, reflections, reflections delay, reverb, reverb delay, modulation time, modulation
// depth, HF reference, LF reference, diffusion, density, flags.
const ReverbProperties ReverbPresets[27] = {
    {0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 0.0f, 0.0f, 0x33fu},
    {0, 0, 1.0f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 1, 1.0f, -1000, -6000, 0, 0.17f, 0.1f, 1.0f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 2, 1.0f, -1000, -454, 0, 0.4f, 0.83f, 1.0f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 3, 1.0f, -1000, -1200, 0, 1.49f, 0.54f, 1.0f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 60.0f, 0x3fu},
    {0, 4, 1.0f, -1000, -6000, 0, 0.5f, 0.1f, 1.0f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 5, 1.0f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 6, 1.0f, -1000, -476, 0, 4.32f, 0.59f, 1.0f, -789, 0.02f, -289, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 7, 1.0f, -1000, -500, 0, 3.92f, 0.7f, 1.0f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 8, 1.0f, -1000, 0, 0, 2.91f, 1.3f, 1.0f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1fu},
    {0, 9, 1.0f, -1000, -698, 0, 7.24f, 0.33f, 1.0f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 10, 1.0f, -1000, -1000, 0, 10.05f, 0.23f, 1.0f, -602, 0.02f, 198, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 11, 1.0f, -1000, -4000, 0, 0.3f, 0.1f, 1.0f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 12, 1.0f, -1000, -300, 0, 1.49f, 0.59f, 1.0f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 13, 1.0f, -1000, -237, 0, 2.7f, 0.79f, 1.0f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 14, 0.3f, -1000, -270, 0, 1.49f, 0.86f, 1.0f, -1204, 0.007f, -4, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 15, 0.3f, -1000, -3300, 0, 1.49f, 0.54f, 1.0f, -2560, 0.162f, -229, 0.088f, 0.25f, 0.0f, 5000.0f, 250.0f, 79.0f, 100.0f, 0x3fu},
    {0, 16, 0.5f, -1000, -800, 0, 1.49f, 0.67f, 1.0f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 50.0f, 100.0f, 0x3fu},
    {0, 17, 0.27f, -1000, -2500, 0, 1.49f, 0.21f, 1.0f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0.0f, 5000.0f, 250.0f, 27.0f, 100.0f, 0x1fu},
    {0, 18, 1.0f, -1000, -1000, 0, 1.49f, 0.83f, 1.0f, -10000, 0.061f, 500, 0.025f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 19, 0.21f, -1000, -2000, 0, 1.49f, 0.5f, 1.0f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0.0f, 5000.0f, 250.0f, 21.0f, 100.0f, 0x3fu},
    {0, 20, 1.0f, -1000, 0, 0, 1.65f, 1.5f, 1.0f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1fu},
    {0, 21, 0.8f, -1000, -1000, 0, 2.81f, 0.14f, 1.0f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.0f, 5000.0f, 250.0f, 80.0f, 60.0f, 0x3fu},
    {0, 22, 1.0f, -1000, -4000, 0, 1.49f, 0.1f, 1.0f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3fu},
    {0, 23, 0.5f, -1000, 0, 0, 8.39f, 1.39f, 1.0f, -115, 0.002f, 985, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1fu},
    {0, 24, 0.6f, -1000, -400, 0, 17.23f, 0.56f, 1.0f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1fu},
    {0, 25, 0.5f, -1000, -151, 0, 7.56f, 0.91f, 1.0f, -626, 0.02f, 774, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1fu},

};

// ---- AudioFilter ----

AudioFilter::AudioFilter(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
{
}

// Does not release the unit; that happens in MainThreadCleanup, which has to run before
// destruction.
AudioFilter::~AudioFilter() {}

// Creates the unit on first use and returns the same one afterwards. The result can be null, so
// callers check it. The filter keeps ownership: the pointer is valid until Cleanup releases it.
FMOD::DSP* AudioFilter::GetDSP()
{
    // With type 0x10000 no creation is attempted, and the result is whatever m_DSP holds.
    if (m_DSP != nullptr || m_Type == 0x10000)
        return m_DSP;
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    // Without a manager or a system, or when the kit refuses, nothing is kept, so the next call
    // tries again.
    if (system == nullptr || system->createDSPByType(m_Type, &m_DSP) != FMOD::kOK)
    {
        // A failed create must not leave a value here, or the first test above would hand it out
        // as a finished unit.
        m_DSP = nullptr;
        return nullptr;
    }
    // A unit can be requested while the component is disabled, for instance by GatherFilterUnits;
    // it then starts bypassed. Parameters are not sent here, so the unit has the kit's defaults
    // until Update runs.
    m_DSP->setBypass(!GetEnabled());
    return m_DSP;
}

// Without a unit the value is dropped, not queued. Nothing is lost, because the field still holds
// it and the next Update after creation sends it.
void AudioFilter::Push(int index, float value)
{
    // The kit's answer is not examined: out-of-range values from scripts go as they are.
    if (m_DSP != nullptr)
        m_DSP->setParameter(index, value);
}

void AudioFilter::AddToManager()
{
    // The order matters: the unit must exist before Update can push to it, and the parameters go
    // in before the bypass is lifted, so the filter does not start sounding with old or default
    // values.
    GetDSP();
    Update();
    // Needed for a unit that already existed: GetDSP returns it untouched, still bypassed by an
    // earlier RemoveFromManager.
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    // The unit is kept, only bypassed, so enabling again reuses it and pointers to it that others
    // hold remain valid.
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The base goes first, then the loaded values are sent. On a first load there is usually no
    // unit yet and the pushes do nothing; AddToManager sends the values later.
    Super::AwakeFromLoad(mode);
    Update();
}

void AudioFilter::Cleanup()
{
    if (m_DSP != nullptr)
        m_DSP->release();
    // Clearing the pointer makes a second Cleanup harmless and lets a later GetDSP create a new
    // unit.
    m_DSP = nullptr;
}

void AudioFilter::MainThreadCleanup()
{
    // The unit is released before the base class tears down its part of the component.
    Cleanup();
    Super::MainThreadCleanup();
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioFilter, "AudioFilter")

#define ORVEX_FILTER_REDIRECTS(Class)                                                                        \
    void Class::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) { ORVEX_TRANSFER_OBJECT(transfer) } \
    void Class::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) { ORVEX_TRANSFER_OBJECT(transfer) } \
    void Class::VirtualRedirectTransfer(RemapPPtrTransfer& transfer) { ORVEX_TRANSFER_OBJECT(transfer) }     \
    void Class::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) { ORVEX_TRANSFER_OBJECT(transfer) } \
    void Class::VirtualRedirectTransfer(SafeBinaryRead& transfer) { ORVEX_TRANSFER_OBJECT(transfer) }        \
    void Class::VirtualRedirectTransfer(ProxyTransfer& transfer) { ORVEX_TRANSFER_OBJECT(transfer) }         \
    void Class::VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) { ORVEX_TRANSFER_OBJECT(transfer) } \
    ORVEX_IMPLEMENT_OBJECT_CLASS(Class, #Class, false)

// ---- chorus ----

AudioChorusFilter::AudioChorusFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode)
{
    // The type must be set before the first GetDSP, which passes it to the kit; changing it later
    // has no effect on a unit that exists.
    m_Type = FMOD::kDSPTypeChorus;
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

// One template serves reading and writing, so both visit the fields in the same order. Reordering,
// renaming or retyping a field changes the stored layout.
template <class TransferFunction> void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

// Repeats the constructor's defaults, so a changed default has to be changed in both places. It
// sets fields only; the unit gets them at the next Update.
void AudioChorusFilter::Reset()
{
    Super::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Depth shares the 0 to 1 range of the four mixes, so it is clamped in the same loop; the
    // pointers let the loop write back into the fields.
    for (float* mix : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth})
        *mix = std::clamp(*mix, 0.0f, 1.0f);
    // Delay is in milliseconds and rate in hertz, as the kit's chorus takes them.
    m_Delay = std::clamp(m_Delay, 0.1f, 100.0f);
    m_Rate = std::clamp(m_Rate, 0.0f, 20.0f);
}

void AudioChorusFilter::Update()
{
    // The position in this array is the kit's parameter index (dry mix 0, delay 4, depth 6), so
    // reordering it would send values to the wrong parameters.
    const float values[7] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    for (int i = 0; i < 7; ++i)
        Push(i, values[i]);
}
// Stands after Transfer because the overloads it defines instantiate that template, whose body
// exists only in this source file. It also defines the class registration.
ORVEX_FILTER_REDIRECTS(AudioChorusFilter)

// ---- distortion ----

AudioDistortionFilter::AudioDistortionFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode)
{
    m_Type = FMOD::kDSPTypeDistortion;
    m_DistortionLevel = 0.5f;
}

template <class TransferFunction> void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The kit's distortion unit takes its level in this same 0 to 1 range.
    m_DistortionLevel = std::clamp(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    Push(0, m_DistortionLevel);
}
ORVEX_FILTER_REDIRECTS(AudioDistortionFilter)

// ---- echo ----

AudioEchoFilter::AudioEchoFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode)
{
    m_Type = FMOD::kDSPTypeEcho;
    // Milliseconds, held as an unsigned integer, unlike the chorus delay, which is a float.
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = m_DryMix = 1.0f;
}

template <class TransferFunction> void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = m_DryMix = 1.0f;
}

// The signed clamp decides where huge delays end up: 7000 becomes 5000, but 0xFFFFFFFF reads as -1
// and becomes 10.
void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Clamped as a signed value: 2^31 and above count as negative.
    m_Delay = UInt32(std::clamp(SInt32(m_Delay), SInt32(10), SInt32(5000)));
    m_DecayRatio = std::clamp(m_DecayRatio, 0.0f, 1.0f);
    m_WetMix = std::clamp(m_WetMix, 0.0f, 1.0f);
    m_DryMix = std::clamp(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    Push(0, float(m_Delay));
    Push(1, m_DecayRatio);
    // Index 2 is not sent, so the unit keeps its own value there. Dry comes before wet in the
    // kit's numbering, the reverse of the order in Transfer.
    Push(3, m_DryMix);
    Push(4, m_WetMix);
}
ORVEX_FILTER_REDIRECTS(AudioEchoFilter)

// ---- high-pass and low-pass ----

AudioHighPassFilter::AudioHighPassFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode)
{
    m_Type = FMOD::kDSPTypeHighPass;
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

template <class TransferFunction> void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Cutoff is in hertz; a resonance of 1 is the lowest the kit's filter accepts.
    m_CutoffFrequency = std::clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = std::clamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    Push(0, m_CutoffFrequency);
    Push(1, m_HighpassResonanceQ);
}
ORVEX_FILTER_REDIRECTS(AudioHighPassFilter)

AudioLowPassFilter::AudioLowPassFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode)
{
    m_Type = FMOD::kDSPTypeLowPass;
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    // The curve gets no key here; CheckConsistency adds one when it finds the curve empty.
    m_LowpassLevelCustomCurve.SetPreInfinity(2);
    m_LowpassLevelCustomCurve.SetPostInfinity(2);
}

template <class TransferFunction> void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // Stored without the field's m_ prefix; a transfer that matches by name depends on this exact
    // spelling.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_LowpassResonanceQ = 1.0f;
    m_LowpassLevelCustomCurve.RemoveKeys(m_LowpassLevelCustomCurve.begin(), m_LowpassLevelCustomCurve.end());
    m_NeedsCurveRescale = false;
    // Must come after the cutoff is set and the keys are removed: it refills the empty curve with
    // one key computed from the new cutoff.
    CheckConsistency();
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = std::clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_LowpassResonanceQ = std::clamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    // Keeps the curve from being empty. The key holds the cutoff on an inverted scale: 5000 Hz
    // gives 1 - 5000 / 22000, about 0.773. One key is still too few for ApplyDistance, so the
    // cutoff stays constant until a second is added.
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(KeyframeTpl<float>(0.0f, 1.0f - m_CutoffFrequency / 22000.0f));
}

void AudioLowPassFilter::Update()
{
    Push(0, m_CutoffFrequency);
    Push(1, m_LowpassResonanceQ);
}

// Turns distance into a cutoff through the curve and sends it at once. The result overwrites
// m_CutoffFrequency, so the earlier value is gone and a later Transfer writes the distance-driven
// one.
void AudioLowPassFilter::ApplyDistance(float normalisedDistance)
{
    const AnimationCurve& curve = m_LowpassLevelCustomCurve;
    if (curve.GetKeyCount() < 2)
        return;
    // Holding t between the first and last key means the curve is never evaluated outside them.
    // This relies on keys being sorted by time, since std::clamp needs its low bound not above its
    // high one.
    const float t = std::clamp(normalisedDistance, curve.GetKey(0).time, curve.GetKey(curve.GetKeyCount() - 1).time);
    // Curve value 0 opens the filter to 22000 Hz, 1 closes it to 10 Hz, and 0.5 gives 11005 Hz.
    m_CutoffFrequency = 22000.0f - 21990.0f * curve.Evaluate(t);
    Update();
}
ORVEX_FILTER_REDIRECTS(AudioLowPassFilter)

// ---- reverb ----

AudioReverbFilter::AudioReverbFilter(MemLabelId label, ObjectCreationMode mode)
    : AudioFilter(label, mode)
{
    m_Type = FMOD::kDSPTypeSFXReverb;
    SetDefaults();
}

// Shared by the constructor and Reset, so the defaults live in one place.
void AudioReverbFilter::SetDefaults()
{
    m_DryLevel = 0, m_Room = 0, m_RoomHF = 0, m_RoomRolloff = 10, m_DecayTime = 1, m_DecayHFRatio = 0.5f;
    // Levels are in millibels, hundredths of a decibel: -10000 is -100 dB, in effect silent, and 0
    // leaves the level unchanged.
    m_ReflectionsLevel = -10000, m_ReverbLevel = 0, m_ReverbDelay = 0.04f, m_Diffusion = 100, m_Density = 100;
    m_HFReference = 5000, m_RoomLF = 0, m_LFReference = 250, m_ReflectionsDelay = 0;
    // 27 lies just past the preset table, so ChangeProperties leaves the values above alone.
    m_ReverbPreset = 27;
}

template <class TransferFunction> void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    SetDefaults();
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // These four can only attenuate, while reflections may reach +10 dB and reverb +20 dB. The
    // preset number is not clamped, because ChangeProperties checks its range itself.
    for (float* level : {&m_DryLevel, &m_Room, &m_RoomHF, &m_RoomLF})
        *level = std::clamp(*level, -10000.0f, 0.0f);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = std::clamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = std::clamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
    m_HFReference = std::clamp(m_HFReference, 20.0f, 20000.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 10000.0f);
    m_RoomRolloff = std::clamp(m_RoomRolloff, 0.0f, 10.0f);
}

void AudioReverbFilter::ChangeProperties()
{
    // Only 0 to 26 index the table; negative values and 27 up are the user's values.
    if (m_ReverbPreset < 0 || m_ReverbPreset > 26)
        return;
    // The preset is the row index, and a row's environment number is one lower. Preset 3 picks the
    // row with environment 2: decay time 0.4, high-frequency room level -454, reflections -1646,
    // reverb 53. The fields are overwritten, while the dry level stays the user's.
    const ReverbProperties& row = ReverbPresets[m_ReverbPreset];
    m_Room = float(row.Room);
    m_RoomHF = float(row.RoomHF);
    m_DecayTime = row.DecayTime;
    m_DecayHFRatio = row.DecayHFRatio;
    m_ReflectionsLevel = float(row.Reflections);
    m_ReverbLevel = float(row.Reverb);
    m_ReverbDelay = row.ReverbDelay;
    m_Diffusion = row.Diffusion;
    m_Density = row.Density;
    m_HFReference = row.HFReference;
    m_RoomLF = float(row.RoomLF);
    m_LFReference = row.LFReference;
}

void AudioReverbFilter::SetReverbPreset(int preset)
{
    // Set first, since both calls below read it. Going from a preset to 27 keeps that preset's
    // values in the fields as the starting point for the user's own.
    m_ReverbPreset = preset;
    ChangeProperties();
    Update();
}

void AudioReverbFilter::Update()
{
    // While a preset is active its row wins over direct edits: with preset 3, a decay time set to
    // 5 is back at 0.4 before anything is sent.
    ChangeProperties();
    // Ordered by the kit's parameter index, not as in Transfer: reflections delay is 6, between
    // the reflections and reverb levels.
    const float values[14] = {m_DryLevel,       m_Room,        m_RoomHF,      m_DecayTime, m_DecayHFRatio,
                              m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion,
                              m_Density,        m_HFReference, m_RoomLF,      m_LFReference};
    for (int i = 0; i < 14; ++i)
        Push(i, values[i]);
}
ORVEX_FILTER_REDIRECTS(AudioReverbFilter)
#undef ORVEX_FILTER_REDIRECTS

#define ORVEX_REGISTER_FILTER(Class)                                                                         \
    void RegisterClass_##Class()                                                                             \
    {                                                                                                        \
        RegisterInitializeClassCallback(Class::GetClassIDStatic(), Class::RegisterClass, nullptr, nullptr, nullptr); \
    }
ORVEX_REGISTER_FILTER(AudioFilter)
ORVEX_REGISTER_FILTER(AudioChorusFilter)
ORVEX_REGISTER_FILTER(AudioDistortionFilter)
ORVEX_REGISTER_FILTER(AudioEchoFilter)
ORVEX_REGISTER_FILTER(AudioHighPassFilter)
ORVEX_REGISTER_FILTER(AudioLowPassFilter)
ORVEX_REGISTER_FILTER(AudioReverbFilter)
#undef ORVEX_REGISTER_FILTER

bool GatherFilterUnits(Orvex::GameObject& gameObject, std::vector<FMOD::DSP*>& out, bool create)
{
    // Earlier contents are dropped, so a caller can reuse one vector. The pointers collected are
    // borrowed; the components still own the units.
    out.clear();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Orvex::Component& component = gameObject.GetComponentAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        // Filters match by base class, so every subclass is covered, while VudiDoverezor needs its
        // exact class ID. The create flag only chooses between the two VudiDoverezor calls; a
        // filter's GetDSP makes a missing unit either way.
        if (Object::IsDerivedFromClassID(component.GetClassID(), AudioFilter::GetClassIDStatic()))
            dsp = static_cast<AudioFilter&>(component).GetDSP();
        else if (component.GetClassID() == VudiDoverezor::GetClassIDStatic())
            dsp = create ? static_cast<VudiDoverezor&>(component).GetOrCreateDSP()
                         : static_cast<VudiDoverezor&>(component).GetDSP();
        // Components of other kinds and those without a unit leave dsp null and are skipped, so
        // positions in out need not match component indices.
        if (dsp != nullptr)
            out.push_back(dsp);
    }
    return !out.empty();
}
