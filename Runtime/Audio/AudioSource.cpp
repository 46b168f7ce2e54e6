#include "Runtime/Audio/AudioSource.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>

namespace
{
void OneKey(AnimationCurve& curve, float value)
{
    curve.RemoveKeys(curve.begin(), curve.end());
    curve.AddKey(KeyframeTpl<float>(0.0f, value));
}

// No keys: the default; one key: its value kept in range.
void CheckCurve(AnimationCurve& curve, float fallback, float high)
{
    if (curve.GetKeyCount() == 0)
        OneKey(curve, fallback);
    else if (curve.GetKeyCount() == 1)
    {
        KeyframeTpl<float> key = curve.GetKey(0);
        key.value = std::clamp(key.value, 0.0f, high);
        OneKey(curve, key.value);
    }
}

// A single key is a constant; otherwise the curve at t.
float CurveAt(const AnimationCurve& curve, float t)
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    return curve.EvaluateClamp(t);
}

Vector3f PositionOf(const Orvex::GameObject* gameObject)
{
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}
} // namespace

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode)
{
    OneKey(m_AudioParameters.panLevelCustomCurve, 1.0f);
    OneKey(m_AudioParameters.spreadCustomCurve, 0.0f);
    OneKey(m_AudioParameters.reverbZoneMixCustomCurve, 1.0f);
}

AudioSource::~AudioSource() {}

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    AudioParameters& p = m_AudioParameters;
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    transfer.Align();
    transfer.Transfer(p.volume, "m_Volume");
    transfer.Transfer(p.pitch, "m_Pitch");
    transfer.Transfer(p.loop, "Loop");
    transfer.Transfer(p.mute, "Mute");
    transfer.Align();
    transfer.Transfer(p.priority, "Priority");
    transfer.Transfer(p.dopplerLevel, "DopplerLevel");
    transfer.Transfer(p.minDistance, "MinDistance");
    transfer.Transfer(p.maxDistance, "MaxDistance");
    transfer.Transfer(p.pan, "Pan2D");
    transfer.Transfer(p.rolloffMode, "rolloffMode");
    transfer.Transfer(p.bypassEffects, "BypassEffects");
    transfer.Transfer(p.bypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(p.bypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(p.rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(p.panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(p.spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(p.reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
}

#define ORVEX_SOURCE_REDIRECT(TransferType)                                                                  \
    void AudioSource::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_SOURCE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SOURCE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SOURCE_REDIRECT(RemapPPtrTransfer)
ORVEX_SOURCE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SOURCE_REDIRECT(SafeBinaryRead)
ORVEX_SOURCE_REDIRECT(ProxyTransfer)
ORVEX_SOURCE_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_SOURCE_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(AudioSource, "AudioSource", false)

void RegisterClass_AudioSource()
{
    RegisterInitializeClassCallback(AudioSource::GetClassIDStatic(), AudioSource::RegisterClass,
                                    AudioSource::InitializeClass, nullptr, AudioSource::CleanupClass);
}

void AudioSource::Reset()
{
    Super::Reset();
    m_AudioParameters = AudioParameters();
    m_PlayOnAwake = true;
    AnimationCurve& rolloff = m_AudioParameters.rolloffCustomCurve;
    rolloff.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    rolloff.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
    OneKey(m_AudioParameters.panLevelCustomCurve, 0.0f);
    OneKey(m_AudioParameters.spreadCustomCurve, 0.0f);
    OneKey(m_AudioParameters.reverbZoneMixCustomCurve, 1.0f);
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    AudioParameters& p = m_AudioParameters;
    p.volume = std::clamp(p.volume, 0.0f, 1.0f);
    p.pitch = std::clamp(p.pitch, -3.0f, 3.0f);
    p.priority = std::clamp(p.priority, 0, 256);
    p.dopplerLevel = std::clamp(p.dopplerLevel, 0.0f, 5.0f);
    p.minDistance = std::max(p.minDistance, 0.0f);
    p.maxDistance = std::max(p.maxDistance, p.minDistance + 0.000001f);
    if (p.rolloffCustomCurve.GetKeyCount() == 0)
    {
        p.rolloffCustomCurve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
        p.rolloffCustomCurve.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
    }
    else
        CheckCurve(p.rolloffCustomCurve, 1.0f, 1.0f);
    CheckCurve(p.panLevelCustomCurve, 0.0f, 1.0f);
    CheckCurve(p.spreadCustomCurve, 0.0f, 1.0f);
    CheckCurve(p.reverbZoneMixCustomCurve, 1.0f, 1.1f);
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (IsAddedToManager())
    {
        AssignProps();
        if ((int(mode) & (0x1 | 0x4 | 0x8)) != 0)
            m_LastPosition = PositionOf(GetGameObjectPtr());
    }
    Super::AwakeFromLoad(mode);
}

void AudioSource::MainThreadCleanupGroups()
{
    Stop(true);
    for (FMOD::ChannelGroup** group : {&m_DryGroup, &m_WetGroup})
        if (*group != nullptr)
        {
            (*group)->release();
            *group = nullptr;
        }
}

void AudioSource::MainThreadCleanup()
{
    MainThreadCleanupGroups();
    Super::MainThreadCleanup();
}

void AudioSource::AddToManager()
{
    m_LastPosition = PositionOf(GetGameObjectPtr());
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioSource(this);
    if (m_PlayOnAwake && IsWorldPlaying())
        Play();
}

void AudioSource::RemoveFromManager()
{
    MainThreadCleanupGroups();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(this);
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    if (PPtr<AudioClip>(clip) == m_AudioClip)
        return;
    Stop(true);
    m_AudioClip = PPtr<AudioClip>(clip);
}

void AudioSource::SetVolume(float volume)
{
    m_AudioParameters.volume = std::clamp(volume, 0.0f, 1.0f);
    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        instance->m_Volume = m_AudioParameters.volume;
        instance->UpdateVolume();
    }
}

void AudioSource::CreateFMODGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr || m_DryGroup != nullptr)
        return;
    system->createChannelGroup("ASrcDryGroup", &m_DryGroup);
    system->createChannelGroup("ASrcWetGroup", &m_WetGroup);
    if (m_DryGroup != nullptr && m_WetGroup != nullptr)
        m_WetGroup->addGroup(m_DryGroup);
    ConfigureFMODGroups();
}

// Into the manager's group that the bypass of the listener's effects and its volume choose.
void AudioSource::ConfigureFMODGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || m_WetGroup == nullptr)
        return;
    const AudioParameters& p = m_AudioParameters;
    FMOD::ChannelGroup* target =
        p.bypassListenerEffects
            ? (p.ignoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume())
            : (p.ignoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume());
    if (target != nullptr)
        target->addGroup(m_WetGroup);
}

void AudioSource::Play(double delay)
{
    AudioClip* clip = m_AudioClip;
    AudioManager* manager = GetAudioManagerPtr();
    // Without a clip a script filter would be played; that comes with the source's filter chain.
    if (clip == nullptr || manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    if (SoundChannelInstance* paused = m_Channel.Get())
        if (m_PauseRequested && paused->m_Paused)
        {
            // Resumes where it was.
            m_PauseRequested = false;
            paused->m_Paused = false;
            paused->UpdatePauseState();
            return;
        }
    Stop(false);
    clip->LoadAudioData();
    CreateFMODGroups();
    UInt64 start = 0;
    if (delay != 0.0)
    {
        unsigned high = 0, low = 0;
        manager->GetFMODSystem()->getDSPClock(&high, &low);
        int rate = 0;
        manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        start = AudioManager::ScheduledStartTicks(delay, manager->m_AccumulatedPauseTicks, UInt64(high) << 32 | low, rate);
    }
    m_Channel = clip->AllocateChannel(true, start);
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance == nullptr)
        return;
    instance->m_AudioSource = this;
    instance->setChannelGroup(m_DryGroup);
    AssignProps();
    if (m_SamplePosition != 0)
        instance->SetPositionPCM(m_SamplePosition);
    const Vector3f position = PositionOf(GetGameObjectPtr());
    const FMOD::Vector kitPosition{position.x, position.y, position.z};
    const FMOD::Vector still{0, 0, 0};
    instance->set3DAttributes(&kitPosition, &still);
    m_LastPosition = position;
    m_PauseRequested = false;
    instance->m_Paused = false;
    instance->UpdatePauseState();
}

void AudioSource::Stop(bool)
{
    // The end report inside the kit's stop deletes the instance and unbinds it from here.
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->Stop();
    m_Channel = SoundChannel();
}

void AudioSource::Pause()
{
    m_PauseRequested = true;
    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        instance->m_Paused = true;
        instance->UpdatePauseState();
    }
}

bool AudioSource::IsPlaying() const
{
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance == nullptr)
        return false;
    bool playing = false;
    if (instance->isPlaying(&playing) != FMOD::kOK)
        return false;
    return !m_PauseRequested || (playing && !instance->m_Paused);
}

void AudioSource::UnbindFromChannelInstance(SoundChannelInstance* instance)
{
    if (m_Channel.Get() == instance)
        m_Channel = SoundChannel();
}

void AudioSource::AssignProps()
{
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance == nullptr)
        return;
    const AudioParameters& p = m_AudioParameters;
    instance->m_Volume = p.volume;
    instance->UpdateVolume();
    instance->m_Pitch = p.pitch;
    instance->UpdatePitch();
    instance->SetLoop(p.loop);
    instance->setMute(p.mute);
    instance->setPriority(p.priority);
    instance->setPan(p.pan);
    instance->set3DMinMaxDistance(p.minDistance, p.maxDistance);
    instance->set3DDopplerLevel(p.dopplerLevel);
    instance->set3DPanLevel(CurveAt(p.panLevelCustomCurve, 0.0f));
    instance->set3DSpread(CurveAt(p.spreadCustomCurve, 0.0f) * 360.0f);
}

void AudioSource::Update()
{
    if (m_VelocityUpdateMode == 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            m_VelocityUpdateMode = manager->GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

// Position, velocity from the position's change, and the distance curves at the listener's
// distance over the maximum distance.
void AudioSource::DoUpdate()
{
    const Vector3f position = PositionOf(GetGameObjectPtr());
    TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? TimeManager::CalcInvDeltaTime(time->GetDeltaTime()) : 0.0f;
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance == nullptr)
        return;
    const FMOD::Vector kitPosition{position.x, position.y, position.z};
    const FMOD::Vector kitVelocity{velocity.x, velocity.y, velocity.z};
    instance->set3DAttributes(&kitPosition, &kitVelocity);
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr;
    const float distance = listener != nullptr ? Magnitude(position - listener->GetLastPosition()) : 0.0f;
    const float t = distance / m_AudioParameters.maxDistance;
    instance->set3DPanLevel(CurveAt(m_AudioParameters.panLevelCustomCurve, t));
    // A low-pass filter on the game object follows its cutoff curve over the distance.
    if (listener != nullptr)
        if (Orvex::Component* lowPass = GetGameObject().QueryComponentImplementation(AudioLowPassFilter::GetClassIDStatic()))
            static_cast<AudioLowPassFilter*>(lowPass)->ApplyDistance(t);
    instance->set3DSpread(CurveAt(m_AudioParameters.spreadCustomCurve, t) * 360.0f);
}

float AudioSource::CalculateRolloff(float distance) const
{
    const AudioParameters& p = m_AudioParameters;
    AudioManager* manager = GetAudioManagerPtr();
    const float scale = manager != nullptr ? manager->m_RolloffScale : 1.0f;
    float rolloff = 1.0f;
    switch (p.rolloffMode)
    {
    case 0:
        rolloff = p.minDistance / std::max(1e-6f, scale * (distance - p.minDistance) + p.minDistance);
        break;
    case 1:
        rolloff = (p.maxDistance - distance) / (p.maxDistance - p.minDistance);
        break;
    case 2:
        rolloff = CurveAt(p.rolloffCustomCurve, distance / p.maxDistance);
        break;
    default:
        break;
    }
    return std::clamp(rolloff, 0.0f, 1.0f);
}

float AudioSource::RolloffCallback(FMOD::Channel* channel, float distance)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD::kOK)
        return 1.0f;
    const SoundChannelInstance* instance =
        static_cast<const SoundChannelInstance*>(SoundUserDataOwner(userData, ChannelInstanceUserDataTag()));
    return instance != nullptr && instance->m_AudioSource != nullptr ? instance->m_AudioSource->CalculateRolloff(distance)
                                                                     : 1.0f;
}
