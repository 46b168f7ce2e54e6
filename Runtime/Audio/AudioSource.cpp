/*
 * Plays one main voice and overlapping one-shot voices for a game object and keeps them in step
 * with one stored parameter block. Setters store a value first and then push it to the live
 * voices, so a value set in silence reaches the next voice through AssignProps. Voices feed the
 * dry group, which runs either through the wet group holding the filter units or straight into the
 * target group. CreateFMODGroups must therefore come before routing and filters. Play and
 * PlayOneShot set a voice up fully before ApplyPauseWish settles whether it sounds. After that,
 * Update or FixedUpdate refreshes position, velocity and distance curves through UpdateParameters.
 */
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Video/MoviePlayback.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <cmath>

namespace
{
// Drops the whole curve and leaves one key at time 0, which CurveAt then returns for every
// distance.
void OneKey(AnimationCurve& curve, float value)
{
    curve.RemoveKeys(curve.begin(), curve.end());
    curve.AddKey(KeyframeTpl<float>(0.0f, value));
}

// No keys: the default; one key: its value kept in range.
void CheckCurve(AnimationCurve& curve, float fallback, float high)
{
    // A curve with two or more keys passes through unchanged; its values are not checked here.
    if (curve.GetKeyCount() == 0)
        OneKey(curve, fallback);
    else if (curve.GetKeyCount() == 1)
    {
        KeyframeTpl<float> key = curve.GetKey(0);
        key.value = std::clamp(key.value, 0.0f, high);
        // Rebuilding through OneKey also moves the key to time 0. With high at 1.1, a key of 1.7
        // at time 0.5 ends as 1.1 at time 0.
        OneKey(curve, key.value);
    }
}

// A single key is a constant; otherwise the curve at distance over the maximum, clamped into the
// keys' range.
float CurveAt(const AnimationCurve& curve, float distance, float maxDistance)
{
    // An empty curve reads as 0 whatever default its parameter has, so CheckCurve fills empty
    // curves with their own fallback beforehand.
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (curve.GetKeyCount() == 1)
        return curve.GetKey(0).value;
    // With maxDistance 100, a distance of 25 reads the curve at 0.25. A distance of 150 gives 1.5,
    // which is held at the last key's time. A maxDistance of 0 reads the start of the curve
    // instead of dividing by zero.
    const float t = maxDistance > 0.0f ? distance / maxDistance : 0.0f;
    return curve.Evaluate(std::clamp(t, curve.GetKey(0).time, curve.GetKey(curve.GetKeyCount() - 1).time));
}

// Falls back to the origin when there is no game object or no transform, so callers need no check
// of their own.
Vector3f PositionOf(const Orvex::GameObject* gameObject)
{
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

const char kAudioSourcePath[] = "Runtime/Audio/AudioSource";

// A failing kit call is logged with its source text and line, and the caller carries on; nothing
// here throws or returns a status.
void LogSourceKitError(int result, const char* call, int line)
{
    if (result != FMOD::kOK)
        DebugStringToFile(FormatFMODError(kAudioSourcePath, line, call, result), 0, "", 0, kLogModeError);
}

// The receiver arrives as an untyped pointer to the Component base, so it is cast to Component
// first and only then down to AudioSource.
void SourceDidAddComponentHandler(void* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(static_cast<Orvex::Component*>(receiver))->ApplyFilters();
}

// Room level in millibels of a reverb zone mix.
int RoomLevelOf(float mix)
{
    // Above 1 the mix is a linear boost: 1.1, the highest value SetReverbZoneMix lets in, gives
    // 1000.
    if (mix > 1.0f)
        return int((mix - 1.0f) * 10000.0f);
    // Up to 1 the level is logarithmic: 0.5 gives -602 and 1 gives 0, so this branch meets the
    // boost branch at 0.
    if (mix > 0.0f)
        return int(std::log10(mix) * 2000.0f);
    // Zero and below have no logarithm, so they take a fixed floor.
    return -10000;
}
} // namespace


// Gives one key to each of the three curves that CurveAt reads. The rolloff curve gets none here,
// and CalculateRolloff treats an empty one as full volume. The pan level starts at 1 here, while
// Reset sets it to 0.
AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode)
{
    OneKey(m_AudioParameters.panLevelCustomCurve, 1.0f);
    OneKey(m_AudioParameters.spreadCustomCurve, 0.0f);
    OneKey(m_AudioParameters.reverbZoneMixCustomCurve, 1.0f);
}

AudioSource::~AudioSource() {}

// One template both reads and writes, so the order of the fields and the places of the Align calls
// are the stored layout. Moving a line changes what existing data means and needs a new version
// with its own branch.
template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    AudioParameters& p = m_AudioParameters;
    // Remembered beyond the transfer because the 2D conversion in CheckConsistency needs the clip
    // and happens later.
    if (!transfer.IsCurrentVersion())
        m_OlderData = true;
    // This layout is complete in itself: the branch returns before the newer fields, which keep
    // the values they already had.
    if (transfer.IsOldVersion(1))
    {
        // Three numbers of distance attenuation, made a custom curve.
        float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Transfer(p.volume, "m_Volume");
        transfer.Transfer(p.pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(p.loop, "Loop");
        // Must follow the volume read above, because the curve bakes the volume into its keys. The
        // maximum distance is not part of this layout, so the current value of the field is used.
        CreateOpenALRolloff(rolloffFactor, minVolume, maxVolume);
        // Mode 2 makes CalculateRolloff read the custom curve just built.
        p.rolloffMode = 2;
        return;
    }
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
    // The maximum distance has been read by this point and is the divisor: at 200, a key at
    // distance 50 moves to time 0.25. With no positive maximum the curves stay as they are.
    if (transfer.IsOldVersion(2) && p.maxDistance > 0.0f)
    {
        // Version 2 kept its curves at world distances.
        ScaleCurveTime(p.rolloffCustomCurve, 1.0f / p.maxDistance);
        ScaleCurveTime(p.panLevelCustomCurve, 1.0f / p.maxDistance);
        ScaleCurveTime(p.spreadCustomCurve, 1.0f / p.maxDistance);
    }
}

// g(x) = clamp(volume / ((x - 1) r + 1), lo, hi), keys at 0, 0.1, 0.2, 0.4 ... and MaxDistance, with
// their slopes; the key times are divided by MaxDistance, where the custom rolloff reads the curve.
void AudioSource::CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    // With volume 1, a rolloff factor of 0.1 and limits 0 and 1, distance 11 gives 1 / (10 * 0.1 +
    // 1) = 0.5. Distance 0 gives 1 / 0.9, which is cut to 1.
    const AudioParameters& p = m_AudioParameters;
    const float volume = p.volume;
    const auto g = [&](float x) {
        // Below distance 1 a steep factor can push this to zero or under: factor 2 at 0.1 gives
        // -0.8. The plain volume is then used, so the curve never divides by zero or flips its
        // sign.
        const float denominator = (x - 1.0f) * rolloffFactor + 1.0f;
        const float value = volume * (denominator > 0.0f ? 1.0f / denominator : 1.0f);
        // The lower limit is applied last, so it wins if the two limits are crossed.
        return std::max(std::min(value, maxVolume), minVolume);
    };
    const float maxDistance = p.maxDistance;
    AnimationCurve& curve = m_AudioParameters.rolloffCustomCurve;
    curve.RemoveKeys(curve.begin(), curve.end());
    curve.AddKey(KeyframeTpl<float>(0.0f, g(0.0f)));
    // Doubling the distance puts the keys densest near the source, where the function bends most,
    // and keeps their number small. A maximum of 500 gives 13 keys here, the last at 409.6, and 15
    // with both ends.
    for (float x = 0.1f; x < maxDistance; x *= 2.0f)
    {
        KeyframeTpl<float> key(x / maxDistance, g(x));
        // Each side's slope is a difference over a tenth of the distance, taken separately so that
        // a kink where a limit sets in stays sharp. Multiplying by maxDistance converts from per
        // unit of distance to per unit of curve time: a fall of 0.01 per unit at maximum 500
        // becomes -5.
        const float step = x / 10.0f;
        key.inSlope = (g(x) - g(x - step)) / step * maxDistance;
        key.outSlope = (g(x + step) - g(x)) / step * maxDistance;
        curve.AddKey(key);
    }
    // The loop stops strictly below the maximum, so this end key never shares its time with
    // another.
    curve.AddKey(KeyframeTpl<float>(1.0f, g(maxDistance)));
}

// Each use defines the virtual entry point for one stream type and so instantiates the Transfer
// template, whose body is in this file. A further stream type needs a further line here.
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

void AudioSource::InitializeClass()
{
    // Lets a filter added to the game object during play join the wet group at once, without
    // waiting for the next Play.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, SourceDidAddComponentHandler,
                                              Orvex::Component::GetClassIDStatic());
}

void RegisterClass_AudioSource()
{
    RegisterInitializeClassCallback(AudioSource::GetClassIDStatic(), AudioSource::RegisterClass,
                                    AudioSource::InitializeClass, nullptr, AudioSource::CleanupClass);
}

// The default sound is 2D, with pan level 0, and its custom rolloff is a straight fall from full
// volume at the source to silence at the maximum distance.
void AudioSource::Reset()
{
    Super::Reset();
    // The whole block is replaced first; keys added before this would be lost with the old curves.
    m_AudioParameters = AudioParameters();
    m_PlayOnAwake = true;
    AnimationCurve& rolloff = m_AudioParameters.rolloffCustomCurve;
    rolloff.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    rolloff.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
    OneKey(m_AudioParameters.panLevelCustomCurve, 0.0f);
    OneKey(m_AudioParameters.spreadCustomCurve, 0.0f);
    OneKey(m_AudioParameters.reverbZoneMixCustomCurve, 1.0f);
}

// Brings values that were written straight into the fields, as Transfer does, into the ranges the
// setters and the voice code expect.
void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    AudioParameters& p = m_AudioParameters;
    p.volume = std::clamp(p.volume, 0.0f, 1.0f);
    p.pitch = std::clamp(p.pitch, -3.0f, 3.0f);
    p.priority = std::clamp(p.priority, 0, 256);
    p.dopplerLevel = std::clamp(p.dopplerLevel, 0.0f, 5.0f);
    p.minDistance = std::max(p.minDistance, 0.0f);
    // The minimum is settled on the line before because the maximum depends on it. The small gap
    // keeps the maximum above zero even when the minimum is 0, so distances can be divided by it.
    p.maxDistance = std::max(p.maxDistance, p.minDistance + 0.000001f);
    // An empty rolloff curve becomes a falling line and not a single key, since one key would mean
    // the same volume at every distance.
    if (p.rolloffCustomCurve.GetKeyCount() == 0)
    {
        p.rolloffCustomCurve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
        p.rolloffCustomCurve.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
    }
    else
        CheckCurve(p.rolloffCustomCurve, 1.0f, 1.0f);
    CheckCurve(p.panLevelCustomCurve, 0.0f, 1.0f);
    CheckCurve(p.spreadCustomCurve, 0.0f, 1.0f);
    // Unlike the others this curve may reach 1.1, the part above 1 being the boost in RoomLevelOf.
    CheckCurve(p.reverbZoneMixCustomCurve, 1.0f, 1.1f);
    // Older data made for 3D clips: a source of a 2D clip with a constant pan level becomes 2D.
    AudioClip* clip = m_AudioClip;
    // A pan curve with several keys was shaped on purpose and is left alone.
    if (m_OlderData && clip != nullptr && p.panLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        OneKey(p.panLevelCustomCurve, 0.0f);
        // CheckCurve has made sure that key 0 exists. It is taken out and put back at its own time
        // with value 0, so later keys of a longer curve stay.
        KeyframeTpl<float> mix = p.reverbZoneMixCustomCurve.GetKey(0);
        mix.value = 0.0f;
        p.reverbZoneMixCustomCurve.RemoveKeys(p.reverbZoneMixCustomCurve.begin(), p.reverbZoneMixCustomCurve.begin() + 1);
        p.reverbZoneMixCustomCurve.AddKey(mix);
    }
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // A source not yet with the manager has nothing to refresh here: AddToManager takes the
    // position itself and Play assigns the properties.
    if (IsAddedToManager())
    {
        AssignProps();
        // Restarting from the current position keeps the next velocity from being worked out over
        // the jump that loading caused.
        if ((int(mode) & (0x1 | 0x4 | 0x8)) != 0)
            m_LastPosition = PositionOf(GetGameObjectPtr());
    }
    Super::AwakeFromLoad(mode);
}

void AudioSource::MainThreadCleanupGroups()
{
    // Voices, one-shots included, must end before the groups they play into are released.
    Stop(true);
    // Clearing the pointers prevents a second release and lets CreateFMODGroups, which tests the
    // dry group, build a new pair on the next Play.
    for (FMOD::ChannelGroup** group : {&m_DryGroup, &m_WetGroup})
        if (*group != nullptr)
        {
            (*group)->release();
            *group = nullptr;
        }
}

void AudioSource::MainThreadCleanup()
{
    // After a normal deactivation the group pointers are already null, so nothing is released
    // twice.
    MainThreadCleanupGroups();
    // Freed without being deactivated first (a direct destroy): the manager's frame and shutdown
    // would reach it through its list.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(this);
    Super::MainThreadCleanup();
}

void AudioSource::AddToManager()
{
    // Taken before Play, whose parameter update derives velocity from the change in position;
    // otherwise the first voice could start with a large false Doppler shift.
    m_LastPosition = PositionOf(GetGameObjectPtr());
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioSource(this);
    if (m_PlayOnAwake && IsWorldPlaying())
        Play();
}

// A deactivated source keeps no voices and no groups; its settings stay in the parameter block for
// the next Play.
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
    // Setting the same clip again does not interrupt it.
    if (PPtr<AudioClip>(clip) == m_AudioClip)
        return;
    // One-shots stop too, although they may play other clips. The stored sample position is kept
    // and applies to the new clip at the next Play.
    Stop(true);
    m_AudioClip = PPtr<AudioClip>(clip);
}

// Visits the main voice and then the one-shots, skipping handles that no longer resolve; the flag
// passed on is true for a one-shot. The callback must not stop a voice, because the end report may
// erase the record this loop stands on.
template <class Each> void AudioSource::ForEachChannel(Each each)
{
    if (SoundChannelInstance* instance = m_Channel.Get())
        each(*instance, false);
    for (OneShot& shot : m_OneShots)
        if (SoundChannelInstance* instance = shot.channel.Get())
            each(*instance, true);
}

// The scale given to PlayOneShot lives in the instance's own m_VolumeScale and is not touched, so
// one-shots keep their relative loudness.
void AudioSource::SetVolume(float volume)
{
    m_AudioParameters.volume = std::clamp(volume, 0.0f, 1.0f);
    ForEachChannel([&](SoundChannelInstance& instance, bool) {
        instance.m_Volume = m_AudioParameters.volume;
        instance.UpdateVolume();
    });
}

void AudioSource::SetPitch(float pitch)
{
    // NaN needs its own test: comparisons with it are false, so std::clamp would hand it through
    // unchanged.
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", this);
        return;
    }
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", this);
        return;
    }
    if (AudioClip* clip = m_AudioClip)
    {
        // Both values must be non-zero for the refusal; a format of 0 or a load type of 0 lets
        // negative pitch through. A refused pitch leaves the stored one in force.
        if (pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->m_LoadType != 0)
        {
            WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                                "supported for AudioClips which are stored in an uncompressed format or will be "
                                "decompressed at load time.",
                                this);
            return;
        }
        // Only a legacy clip can carry a movie; asking another one logs an error.
        if (clip->IsLegacy() && clip->GetMovie() != nullptr)
            pitch = std::clamp(pitch, 0.0f, 3.0f);
    }
    // Apart from the movie case no range is applied here; the limits of -3 and 3 come from
    // CheckConsistency.
    m_AudioParameters.pitch = pitch;
    ForEachChannel([&](SoundChannelInstance& instance, bool) {
        instance.m_Pitch = pitch;
        instance.UpdatePitch();
    });
}

void AudioSource::SetLoop(bool loop)
{
    m_AudioParameters.loop = loop;
    // A one-shot is never looped, whatever the source is set to, because nothing would then end it
    // and remove its record.
    ForEachChannel([&](SoundChannelInstance& instance, bool oneShot) { instance.SetLoop(oneShot ? false : loop); });
}

void AudioSource::SetMute(bool mute)
{
    m_AudioParameters.mute = mute;
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.setMute(mute); });
}

void AudioSource::SetPriority(int priority)
{
    // In FMOD 0 is the most important and 256 the first to lose its voice when channels run short.
    m_AudioParameters.priority = std::clamp(priority, 0, 256);
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.setPriority(m_AudioParameters.priority); });
}

void AudioSource::SetPan(float pan)
{
    m_AudioParameters.pan = std::clamp(pan, -1.0f, 1.0f);
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.setPan(m_AudioParameters.pan); });
}

// The maximum is not raised along with the minimum here. AssignProps therefore calls
// SetMinDistance before SetMaxDistance, which lifts the maximum to at least the minimum.
void AudioSource::SetMinDistance(float distance)
{
    AudioParameters& p = m_AudioParameters;
    p.minDistance = std::max(distance, 0.0f);
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.set3DMinMaxDistance(p.minDistance, p.maxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    AudioParameters& p = m_AudioParameters;
    p.maxDistance = std::max(distance, p.minDistance);
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.set3DMinMaxDistance(p.minDistance, p.maxDistance); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_AudioParameters.dopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([&](SoundChannelInstance& instance, bool) { instance.set3DDopplerLevel(m_AudioParameters.dopplerLevel); });
}

// The kit takes the three cone values in one call, so the other two cone setters store their value
// and come through here to send all three.
void AudioSource::SetInsideConeAngle(float angle)
{
    m_InsideConeAngle = angle;
    ForEachChannel([&](SoundChannelInstance& instance, bool) {
        instance.set3DConeSettings(m_InsideConeAngle, m_OutsideConeAngle, m_OutsideConeVolume);
    });
}

void AudioSource::SetOutsideConeAngle(float angle)
{
    m_OutsideConeAngle = angle;
    SetInsideConeAngle(m_InsideConeAngle);
}

void AudioSource::SetOutsideConeVolume(float volume)
{
    m_OutsideConeVolume = std::clamp(volume, 0.0f, 1.0f);
    SetInsideConeAngle(m_InsideConeAngle);
}

// Bypassing changes routing and not the voices. Before the first Play there are no groups and only
// the flag is stored; CreateFMODGroups applies it later.
void AudioSource::SetBypassEffects(bool bypass)
{
    m_AudioParameters.bypassEffects = bypass;
    ConfigureFMODGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_AudioParameters.bypassListenerEffects = bypass;
    ConfigureFMODGroups();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_AudioParameters.bypassReverbZones = bypass;
    ConfigureFMODGroups();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_AudioParameters.ignoreListenerVolume)
        return;
    m_AudioParameters.ignoreListenerVolume = ignore;
    ConfigureFMODGroups();
}

void AudioSource::CreateFMODGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    // The dry group stands for the pair: both are made together and released together, so repeated
    // calls cost nothing.
    if (system == nullptr || m_DryGroup != nullptr)
        return;
    LogSourceKitError(system->createChannelGroup("ASrcDryGroup", &m_DryGroup),
                      "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)", __LINE__);
    LogSourceKitError(system->createChannelGroup("ASrcWetGroup", &m_WetGroup),
                      "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)", __LINE__);
    // Comes after both groups exist, since routing returns at once if either is missing.
    ConfigureFMODGroups();
}

void AudioSource::SetOutputAudioMixerGroup(PPtr<Object> group)
{
    if (group == m_OutputAudioMixerGroup)
        return;
    m_OutputAudioMixerGroup = group;
    ConfigureFMODGroups();
}

// Resolved afresh from the instance ID on each call and not cached, so callers must be ready for
// null when the group is gone.
AudioMixerGroup* AudioSource::OutputGroup() const
{
    return ResolveAs(PPtr<AudioMixerGroup>(m_OutputAudioMixerGroup.GetInstanceID()));
}

AudioMixer* AudioSource::OutputMixer() const
{
    AudioMixerGroup* group = OutputGroup();
    return group != nullptr ? group->GetAudioMixer() : nullptr;
}

// Into the output mixer group when it resolves, else the manager's group that the bypass of the
// listener's effects and its volume choose: the dry group straight there when the source's
// effects are bypassed, else through the wet group.
void AudioSource::ConfigureFMODGroups()
{
    // Called from setters at any time, so it does nothing until the groups exist. CreateFMODGroups
    // runs it once they do.
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || m_WetGroup == nullptr || m_DryGroup == nullptr)
        return;
    const AudioParameters& p = m_AudioParameters;
    AudioMixerGroup* group = OutputGroup();
    AudioMixer* mixer = group != nullptr ? group->GetAudioMixer() : nullptr;
    // A mixer that has no group for this ID gives null as well, and the source then falls back to
    // the manager's groups.
    FMOD::ChannelGroup* target = mixer != nullptr ? mixer->GetFMODChannelGroup(group->m_GroupID) : nullptr;
    if (target == nullptr)
        target = p.bypassListenerEffects
            ? (p.ignoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume())
            : (p.ignoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume());
    if (target == nullptr)
        return;
    // The present parent is asked for first so that groups are relinked only on a real change;
    // AssignProps runs this on each start of a voice.
    FMOD::ChannelGroup* parent = nullptr;
    // The wet group, with its filter units, is simply left out of the path and stays in place for
    // when the bypass ends.
    if (p.bypassEffects)
    {
        LogSourceKitError(m_DryGroup->getParentGroup(&parent), "m_dryGroup->getParentGroup(&parentGroup)", __LINE__);
        if (parent != target)
            LogSourceKitError(target->addGroup(m_DryGroup), "newParentGroup->addGroup(m_dryGroup)", __LINE__);
    }
    else
    {
        LogSourceKitError(m_DryGroup->getParentGroup(&parent), "m_dryGroup->getParentGroup(&parentGroup)", __LINE__);
        if (parent != m_WetGroup)
            LogSourceKitError(m_WetGroup->addGroup(m_DryGroup), "m_wetGroup->addGroup(m_dryGroup)", __LINE__);
        // Cleared so that a failed query cannot leave the dry group's parent here and be compared
        // with the target.
        parent = nullptr;
        LogSourceKitError(m_WetGroup->getParentGroup(&parent), "m_wetGroup->getParentGroup(&parentGroup)", __LINE__);
        if (parent != target)
            LogSourceKitError(target->addGroup(m_WetGroup), "newParentGroup->addGroup(m_wetGroup)", __LINE__);
    }
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The units of AudioFilter components are also switched off or on in place. They keep their
    // position in the chain, so ending the bypass needs no rebuild. A component without a unit yet
    // is passed over.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Orvex::Component& component = gameObject->GetComponentAtIndex(i);
        if (Object::IsDerivedFromClassID(component.GetClassID(), AudioFilter::GetClassIDStatic()))
            if (FMOD::DSP* dsp = static_cast<AudioFilter&>(component).GetDSP())
                dsp->setActive(!p.bypassEffects);
    }
}

// Callers that link units pass create as true, while Stop passes false because it only unlinks.
// Play reads the first unit whenever this returns true, so true must mean a list that is not
// empty.
bool AudioSource::GetFilterComponents(std::vector<FMOD::DSP*>& out, bool create) const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        out.clear();
        return false;
    }
    return GatherFilterUnits(*gameObject, out, create);
}

// Each unit is removed before it is added, so repeated calls never link it twice and the chain
// follows the order in which units were gathered.
void AudioSource::ApplyFilters()
{
    if (m_WetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> units;
    GetFilterComponents(units, true);
    for (FMOD::DSP* dsp : units)
    {
        // This unit is the source of the main voice and not an effect on it; moving it would cut
        // it off from the channel that plays it.
        if (dsp == m_PlayingDSP)
            continue;
        LogSourceKitError(dsp->remove(), "dsp->remove()", __LINE__);
        LogSourceKitError(m_WetGroup->addDSP(dsp, nullptr), "m_wetGroup->addDSP(dsp, 0)", __LINE__);
    }
}

// Returns quietly when audio as a whole is unavailable, and warns when only this source is
// disabled, since that is the caller's doing.
bool AudioSource::MayPlay() const
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->m_DisableAudio || manager->GetFMODSystem() == nullptr)
        return false;
    if (!IsAddedToManager())
    {
        WarningStringObject("Can not play a disabled audio source", this);
        return false;
    }
    return true;
}

// Paused exactly while the listener is paused and the source does not ignore it.
void AudioSource::ApplyPauseWish(SoundChannelInstance& instance) const
{
    // Overwrites m_Paused, so a pause asked for through Pause is lifted here; Play relies on this
    // to resume.
    AudioManager* manager = GetAudioManagerPtr();
    instance.m_Paused = manager != nullptr && manager->GetPause() && !m_IgnoreListenerPause;
    instance.UpdatePauseState();
}

void AudioSource::Play(double delay)
{
    if (!MayPlay())
        return;
    AudioManager* manager = GetAudioManagerPtr();
    // Comes before any voice is touched, because both the resumed and the new voice are put into
    // the dry group.
    CreateFMODGroups();
    if (AudioMixer* mixer = OutputMixer())
        mixer->ResumeProcessing();
    AudioClip* clip = m_AudioClip;
    if (SoundChannelInstance* paused = m_Channel.Get())
    {
        paused->setChannelGroup(m_DryGroup);
        // Both flags are needed: a voice held only by the listener's pause has m_Paused without
        // m_PauseRequested, and Play then restarts it. On a resume the delay is not used.
        if (m_PauseRequested && paused->m_Paused)
        {
            // Resumes where it was.
            AssignProps();
            m_PauseRequested = false;
            ApplyPauseWish(*paused);
            return;
        }
    }
    // Only the main voice is replaced; one-shots already sounding continue.
    Stop(false);
    if (clip == nullptr)
    {
        // A source without a clip plays its first script filter; a built-in unit cannot be played.
        std::vector<FMOD::DSP*> units;
        void* userData = nullptr;
        // Only the first unit is considered. The checks run left to right, so the list is read
        // only once it is known to hold something.
        if (!GetFilterComponents(units, true) || units[0]->getUserData(&userData) != FMOD::kOK || userData == nullptr)
        {
            WarningString(Format("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                                 "audiosource (%s).",
                                 GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : ""));
            return;
        }
        AudioCustomFilter& filter = *static_cast<AudioCustomFilter*>(userData);
        // One unit can sit in one place at a time, so a filter already taken by the listener is
        // not pulled away.
        if (filter.m_Listener != nullptr)
        {
            WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in "
                                "filters like lowpass are instantiated separately, the custom script DSP filter "
                                "components may only be used by either the AudioSource or AudioListener at a time. In "
                                "this case it was attached to the AudioListener first, so it remains connected to this.",
                                this);
            return;
        }
        // Link and back link are set together; Stop uses m_PlayingDSP to find the filter and clear
        // its m_PlayingSource.
        filter.m_PlayingSource = this;
        m_PlayingDSP = units[0];
        // The unit may still be linked into a group as an effect and must leave it before it
        // becomes a voice.
        LogSourceKitError(m_PlayingDSP->remove(), "m_PlayingDSP->remove()", __LINE__);
        FMOD::System* system = manager->GetFMODSystem();
        FMOD::Channel* voice = nullptr;
        // The voice starts paused, so nothing is heard until the set-up below is finished.
        const int result = system->playDSP(-1, m_PlayingDSP, true, &voice);
        if (result == FMOD::kErrChannelAlloc)
            WarningString("Ran out of virtual channels. Sound will not be played.");
        else if (result != FMOD::kOK)
            ErrorString(Format("Sound could not be played. FMOD Error: %s", FMOD::ResultString(result)));
        if (voice == nullptr)
            return;
        LogSourceKitError(voice->setMode(0x52), "fmodChannel->setMode (mode)", __LINE__);
        // A generating unit has no sample rate of its own, so the voice runs at the mixer's output
        // rate.
        int rate = 0;
        system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        LogSourceKitError(voice->setFrequency(float(rate)), "fmodChannel->setFrequency(samplerate)", __LINE__);
        // Wrapped with an empty sound handle because no clip is involved; from here the filter
        // voice takes the same path as a clip's voice.
        SoundChannelInstance* instance = ORVEX_NEW(SoundChannelInstance, kMemAudio)(SoundHandle(), true);
        m_Channel = SoundChannel(instance);
        instance->SetFMODChannel(voice);
        instance->m_AudioSource = this;
    }
    else
        clip->LoadAudioData();
    // Zero stands for no schedule. Only the clip route below uses this value; a movie or a filter
    // voice starts without it.
    UInt64 start = 0;
    if (delay != 0.0)
    {
        unsigned high = 0, low = 0;
        manager->GetFMODSystem()->getDSPClock(&high, &low);
        int rate = 0;
        manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The kit hands out its 64-bit clock in two halves: high 1 and low 5 make 4294967301.
        start = AudioManager::ScheduledStartTicks(delay, manager->m_AccumulatedPauseTicks, UInt64(high) << 32 | low, rate);
    }
    MoviePlayback* movie = clip != nullptr && clip->IsLegacy() ? clip->GetMovie() : nullptr;
    if (movie != nullptr)
    {
        // A movie's sound is opened afresh at the movie's rate; the movie feeds this channel.
        clip->m_Sound.Release();
        // The old sound is let go first so that the new one replaces it. If it cannot be made, the
        // channel is empty and Play ends below.
        clip->m_Sound = clip->CreateSound();
        m_Channel = clip->m_Sound.IsValid() ? clip->m_Sound.CreateChannel(true) : SoundChannel();
    }
    else if (clip != nullptr)
        m_Channel = clip->AllocateChannel(true, start);
    // All three routes meet here; an empty channel means that no voice could be had.
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance == nullptr)
        return;
    if (movie != nullptr)
        movie->SetAudioChannel(m_Channel);
    // RolloffCallback finds the source through this pointer and gives full volume without it.
    instance->m_AudioSource = this;
    instance->setChannelGroup(m_DryGroup);
    // Stop has unlinked the units if no one-shot was left, so they must be linked again for this
    // voice.
    ApplyFilters();
    AssignProps();
    // Places the voice and applies the distance curves now, so that it does not begin with stale
    // 3D values until the next update.
    UpdateParameters(instance);
    // Starts at the sample stored by the position setters; a filter voice has no samples to seek
    // in.
    if (clip != nullptr)
        instance->SetPositionPCM(m_SamplePosition);
    m_PauseRequested = false;
    // Comes last because it may let the voice sound; routing, volume and position have to be right
    // by then.
    ApplyPauseWish(*instance);
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!MayPlay())
        return;
    CreateFMODGroups();
    clip.LoadAudioData();
    // The record goes in first and is filled in place. If no voice is available it is taken out
    // again, so no dead entry is left behind.
    m_OneShots.push_back(OneShot());
    OneShot& shot = m_OneShots.back();
    shot.channel = clip.AllocateChannel(true, 0);
    SoundChannelInstance* instance = shot.channel.Get();
    if (instance == nullptr)
    {
        m_OneShots.pop_back();
        return;
    }
    // The scale is kept apart from the source's volume, so a later SetVolume does not wipe it out.
    instance->SetUseVolumeScale(true);
    instance->m_VolumeScale = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->m_AudioSource = this;
    ApplyFilters();
    if (m_DryGroup != nullptr)
        instance->setChannelGroup(m_DryGroup);
    const Vector3f position = PositionOf(GetGameObjectPtr());
    const FMOD::Vector kitPosition{position.x, position.y, position.z};
    // The shot is placed without velocity and so starts with no Doppler shift; its motion and
    // distance curves arrive with the next DoUpdate.
    const FMOD::Vector still{0, 0, 0};
    instance->set3DAttributes(&kitPosition, &still);
    // Refreshes the other live voices as well, since the setters work on all of them; SetLoop
    // keeps this one from looping.
    AssignProps();
    ApplyPauseWish(*instance);
}

void AudioSource::Stop(bool alsoOneShots)
{
    // The end report inside the kit's stop deletes the instance and unbinds it from here.
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->Stop();
    // Cleared here too, so the handle is empty even if no end report came.
    m_Channel = SoundChannel();
    if (m_PlayingDSP != nullptr)
    {
        // The unit leaves the channel first, then the filter is told that it no longer drives a
        // source, which ends the link made in Play.
        LogSourceKitError(m_PlayingDSP->remove(), "m_PlayingDSP->remove()", __LINE__);
        void* filter = nullptr;
        LogSourceKitError(m_PlayingDSP->getUserData(&filter), "m_PlayingDSP->getUserData((void**)&filter)", __LINE__);
        if (filter != nullptr)
            static_cast<AudioCustomFilter*>(filter)->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    if (alsoOneShots)
    {
        // A stop may end a voice and take its record out at once: the handles are copied first.
        std::vector<SoundChannel> shots;
        for (const OneShot& shot : m_OneShots)
            shots.push_back(shot.channel);
        for (SoundChannel& shot : shots)
            if (SoundChannelInstance* instance = shot.Get())
                instance->Stop();
    }
    // While one-shots play on, the filters stay where they are.
    if (m_OneShots.empty())
    {
        std::vector<FMOD::DSP*> units;
        GetFilterComponents(units, false);
        for (FMOD::DSP* dsp : units)
            LogSourceKitError(dsp->remove(), "dsp->remove()", __LINE__);
    }
}

void AudioSource::Pause()
{
    // Set even when nothing plays, and cleared by the next Play. One-shots are not paused and run
    // to their end.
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
    // After Pause both flags are set and the answer is false. A voice held only by the listener's
    // pause has no request and still counts as playing.
    return !m_PauseRequested || (playing && !instance->m_Paused);
}

namespace
{
float FirstKeyValue(const AnimationCurve& curve, float fallback)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : fallback;
}
} // namespace

// For a curve with several keys this is the value of the first key, the one nearest the source.
float AudioSource::GetPanLevel() const
{
    return FirstKeyValue(m_AudioParameters.panLevelCustomCurve, 0.0f);
}

// Replaces a distance curve, if there was one, by a constant. Live voices pick it up at the next
// parameter update.
void AudioSource::SetPanLevel(float level)
{
    OneKey(m_AudioParameters.panLevelCustomCurve, std::clamp(level, 0.0f, 1.0f));
}

float AudioSource::GetSpread() const
{
    return FirstKeyValue(m_AudioParameters.spreadCustomCurve, 0.0f) * 360.0f;
}

// Stored as a fraction of a full circle: 90 degrees becomes 0.25, and GetSpread multiplies it
// back.
void AudioSource::SetSpread(float degrees)
{
    OneKey(m_AudioParameters.spreadCustomCurve, std::clamp(degrees, 0.0f, 360.0f) / 360.0f);
}

float AudioSource::GetReverbZoneMix() const
{
    return FirstKeyValue(m_AudioParameters.reverbZoneMixCustomCurve, 1.0f);
}

void AudioSource::SetReverbZoneMix(float mix)
{
    OneKey(m_AudioParameters.reverbZoneMixCustomCurve, std::clamp(mix, 0.0f, 1.1f));
}

namespace
{
// Delay type 1 starts the voice at the clock value, 2 ends it there.
void SetScheduledDelay(SoundChannelInstance* instance, int type, double t)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (instance == nullptr || instance->GetFMODChannel() == nullptr || manager == nullptr ||
        manager->GetFMODSystem() == nullptr)
        return;
    int rate = 0;
    manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // At a rate of 48000 with 1000 paused ticks, time 2 becomes 96000 + 1000 = 97000. Adding the
    // paused ticks carries the schedule past the time spent in pause. A negative time counts as 0.
    const UInt64 clock = manager->m_AccumulatedPauseTicks + UInt64(double(rate) * std::max(t, 0.0));
    LogSourceKitError(instance->GetFMODChannel()->setDelay(type, unsigned(clock >> 32), unsigned(clock)),
                      "channel->setDelay", __LINE__);
}
} // namespace

// Acts on the current main voice only and stores nothing, so it has an effect only after Play has
// made one.
void AudioSource::SetScheduledStartTime(double t)
{
    SetScheduledDelay(m_Channel.Get(), 1, t);
}

void AudioSource::SetScheduledEndTime(double t)
{
    SetScheduledDelay(m_Channel.Get(), 2, t);
}

// Reads the main voice alone. Without one the buffer is left untouched, so the caller should fill
// it beforehand.
void AudioSource::GetOutputData(float* data, int count, int channelOffset)
{
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance != nullptr && instance->GetFMODChannel() != nullptr)
        instance->GetFMODChannel()->getWaveData(data, count, channelOffset);
}

void AudioSource::GetSpectrumData(float* data, int count, int channelOffset, int window)
{
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance != nullptr && instance->GetFMODChannel() != nullptr)
        instance->GetFMODChannel()->getSpectrum(data, count, channelOffset, window);
}

SoundChannelInstance* AudioSource::GetOneShotInstance(int index) const
{
    // Counts the index down along the list: index 2 passes two records and answers at the third.
    // Null means past the end or a voice that is gone.
    for (const OneShot& shot : m_OneShots)
        if (index-- == 0)
            return shot.channel.Get();
    return nullptr;
}

// True for either cause of a pause, the source's own or the listener's.
bool AudioSource::IsPaused() const
{
    SoundChannelInstance* instance = m_Channel.Get();
    return instance != nullptr && instance->m_Paused;
}

// Ends this source's hold on an instance about to go away, whether it was the main voice or a
// one-shot. Erasing yields the next record, so the loop goes on from there.
void AudioSource::UnbindFromChannelInstance(SoundChannelInstance* instance)
{
    if (m_Channel.Get() == instance)
        m_Channel = SoundChannel();
    for (auto shot = m_OneShots.begin(); shot != m_OneShots.end();)
        shot = shot->channel.Get() == instance ? m_OneShots.erase(shot) : std::next(shot);
}

float AudioSource::GetSecPosition() const
{
    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        UInt32 milliseconds = 0;
        instance->GetPositionMS(&milliseconds);
        return float(milliseconds) / 1000.0f;
    }
    // Without a voice the answer is where the next Play would start: sample 22050 at 44100 Hz
    // gives 0.5.
    AudioClip* clip = m_AudioClip;
    return clip != nullptr && clip->GetFrequency() > 0 ? float(m_SamplePosition) / float(clip->GetFrequency()) : 0.0f;
}

// Moves the live voice and also stores the place for the next Play: 2.5 seconds at 44100 Hz is
// 2500 ms and sample 110250. With no clip there is no rate, so the stored sample becomes 0.
void AudioSource::SetSecPosition(float seconds)
{
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->SetPositionMS(UInt32(seconds * 1000.0f));
    AudioClip* clip = m_AudioClip;
    m_SamplePosition = clip != nullptr ? UInt32(float(clip->GetFrequency()) * seconds) : 0;
}

UInt32 AudioSource::GetSamplePosition() const
{
    // Preset with the stored start, which remains the answer when there is no voice.
    UInt32 position = m_SamplePosition;
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->GetPositionPCM(&position);
    return position;
}

void AudioSource::SetSamplePosition(UInt32 sample)
{
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->SetPositionPCM(sample);
    m_SamplePosition = sample;
}

// Sends the whole parameter block to the live voices through the setters, which also clamp values
// that were written directly into the fields. Needed after each load and for each new voice.
void AudioSource::AssignProps()
{
    ConfigureFMODGroups();
    m_OutsideConeVolume = std::clamp(m_OutsideConeVolume, 0.0f, 1.0f);
    SetInsideConeAngle(m_InsideConeAngle);
    SetDopplerLevel(m_AudioParameters.dopplerLevel);
    SetPitch(m_AudioParameters.pitch);
    SetPriority(m_AudioParameters.priority);
    SetMinDistance(m_AudioParameters.minDistance);
    SetMaxDistance(m_AudioParameters.maxDistance);
    SetPan(m_AudioParameters.pan);
    SetVolume(m_AudioParameters.volume);
    SetLoop(m_AudioParameters.loop);
    SetMute(m_AudioParameters.mute);
}

// Mode 0 means undecided: the first of Update and FixedUpdate to run asks the manager, and the
// answer is kept. Mode 2 then works here and mode 1 in FixedUpdate, so a source is updated from
// one of them and not both.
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
    if (m_VelocityUpdateMode == 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            m_VelocityUpdateMode = manager->GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioSource::DoUpdate()
{
    if (!IsAddedToManager())
        return;
    // The handles are copied so that a voice ending along the way, which erases its record, cannot
    // upset the loop.
    std::vector<SoundChannel> shots;
    for (const OneShot& shot : m_OneShots)
        shots.push_back(shot.channel);
    for (const SoundChannel& shot : shots)
        UpdateParameters(shot.Get());
    UpdateParameters(m_Channel.Get());
}

// Position, velocity (the game object's own body, else the position's change), the cone along the
// transform's forward, and the distance curves at the listener's distance over the maximum.
bool AudioSource::UpdateParameters(SoundChannelInstance* instance)
{
    bool playing = false;
    // Only an invalid handle counts as a lost voice; after other errors the update goes on.
    if (instance == nullptr || instance->isPlaying(&playing) == FMOD::kErrInvalidHandle)
        return false;
    const Vector3f position = PositionOf(GetGameObjectPtr());
    Vector3f velocity;
    const int kRigidbodyClassID = 54;
    // The exact class is asked for because the pointer is then reinterpreted as a Rigidbody, which
    // a derived or different type would not allow.
    Orvex::Component* body = GetGameObject().QueryComponentExactTypeImplementation(kRigidbodyClassID);
    IPhysics* physics = GetIPhysics();
    if (body != nullptr && physics != nullptr)
        velocity = physics->GetRigidBodyVelocity(*reinterpret_cast<const Rigidbody*>(body));
    else
    {
        TimeManager* time = GetTimeManagerPtr();
        const float inverseDelta = time != nullptr ? TimeManager::CalcInvDeltaTime(time->GetDeltaTime()) : 0.0f;
        // With an inverse delta of 50, a move of 0.5 gives a speed of 25. Without a time manager
        // the velocity is zero.
        velocity = (position - m_LastPosition) * inverseDelta;
    }
    Transform* transform = GetGameObject().QueryComponentTransform();
    Vector3f forward = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    // A vector too short to have a direction becomes zero instead of being divided by its tiny
    // length.
    forward = Magnitude(forward) > Vector3f::epsilon ? Normalize(forward) : Vector3f(0, 0, 0);
    FMOD::Vector cone{forward.x, forward.y, forward.z};
    instance->set3DConeOrientation(&cone);
    const FMOD::Vector kitPosition{position.x, position.y, position.z};
    const FMOD::Vector kitVelocity{velocity.x, velocity.y, velocity.z};
    instance->set3DAttributes(&kitPosition, &kitVelocity);
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr;
    // With no listener there is no distance, and the voice keeps the curve values it had.
    if (listener != nullptr)
    {
        const AudioParameters& p = m_AudioParameters;
        const float distance = Magnitude(position - listener->GetLastPosition());
        instance->set3DPanLevel(CurveAt(p.panLevelCustomCurve, distance, p.maxDistance));
        const float mix = p.bypassReverbZones ? 0.0f : CurveAt(p.reverbZoneMixCustomCurve, distance, p.maxDistance);
        FMOD::ReverbChannelProperties reverb{0, 0, 0, nullptr};
        // The current properties are read first so that writing them back changes only the room
        // level.
        instance->getReverbProperties(&reverb);
        reverb.Room = RoomLevelOf(mix);
        instance->setReverbProperties(&reverb);
        if (m_AudioClip.GetInstanceID() != 0 && static_cast<AudioClip*>(m_AudioClip) != nullptr)
            instance->set3DSpread(CurveAt(p.spreadCustomCurve, distance, p.maxDistance) * 360.0f);
        // A low-pass filter on the game object follows its cutoff curve over the distance.
        if (Orvex::Component* lowPass = GetGameObject().QueryComponentImplementation(AudioLowPassFilter::GetClassIDStatic()))
            static_cast<AudioLowPassFilter*>(lowPass)->ApplyDistance(p.maxDistance > 0.0f ? distance / p.maxDistance : 0.0f);
    }
    // Stored only after the velocity has been taken from the old value.
    m_LastPosition = position;
    return true;
}

// Gives the volume factor for a distance, between 0 and 1. Only mode 0 takes the manager's rolloff
// scale into account.
float AudioSource::CalculateRolloff(float distance) const
{
    const AudioParameters& p = m_AudioParameters;
    AudioManager* manager = GetAudioManagerPtr();
    const float scale = manager != nullptr ? manager->m_RolloffScale : 1.0f;
    float rolloff = 1.0f;
    switch (p.rolloffMode)
    {
    case 0:
        // Only the part beyond the minimum is scaled. With minimum 1 and distance 4, scale 1 gives
        // 1/4; scale 2 stretches the distance to 7 and gives 1/7.
        if (distance > p.minDistance && scale != 1.0f)
            distance = scale * (distance - p.minDistance) + p.minDistance;
        // The small floor prevents a division by zero at the source. Inside the minimum distance
        // the ratio exceeds 1 and is cut at the end.
        rolloff = p.minDistance / std::max(0.000001f, distance);
        break;
    case 1:
        // With minimum 10 and maximum 110, distance 60 gives 0.5. Beyond the maximum the result is
        // negative and is cut to 0; an empty range means full volume.
        rolloff = p.maxDistance - p.minDistance <= 0.0f ? 1.0f : (p.maxDistance - distance) / (p.maxDistance - p.minDistance);
        break;
    case 2:
        // Unlike the other curves, read past its keys.
        if (p.maxDistance <= 0.0f || p.rolloffCustomCurve.GetKeyCount() == 0)
            rolloff = 1.0f;
        else if (p.rolloffCustomCurve.GetKeyCount() == 1)
            rolloff = p.rolloffCustomCurve.GetKey(0).value;
        else
            rolloff = p.rolloffCustomCurve.Evaluate(distance / p.maxDistance);
        break;
    // An unknown mode leaves the sound at full volume.
    default:
        break;
    }
    return std::clamp(rolloff, 0.0f, 1.0f);
}

// The kit knows only its channel, so the source is found through the channel's user data and its
// instance. Wherever that chain breaks, the sound plays without attenuation.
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
