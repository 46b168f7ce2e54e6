#pragma once

// The component that plays sound in the scene: its clip on one main channel, routed through its
// dry and wet groups into one of the audio manager's four groups, placed in 3D every frame and
// attenuated by its rolloff, which the kit asks for through the rolloff callback.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"

#include <list>
#include <vector>

class AudioClip;
class AudioMixer;
class AudioMixerGroup;
namespace FMOD
{
class DSP;
}

// The sound settings, stored in the version-4 order.
struct AudioParameters
{
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
    int priority = 128;
    float dopplerLevel = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float pan = 0.0f;
    int rolloffMode = 0;
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    AnimationCurve rolloffCustomCurve;
    AnimationCurve panLevelCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    bool ignoreListenerVolume = false;
};

class AudioSource : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour, 82)
    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // delay 0 now; negative: that many seconds from the DSP clock; positive: an absolute time on the
    // audio manager's DSP time.
    void Play(double delay = 0.0);
    // The clip once more on a voice of its own, at the source's volume times the scale; never loops.
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool alsoOneShots);
    void Pause();
    bool IsPlaying() const;
    bool IsPaused() const;
    // The main voice's last count samples of one output channel, and their spectrum (count a power
    // of two from 64 to 8192); nothing is written without a voice. The first call starts the record.
    void GetOutputData(float* data, int count, int channelOffset);
    void GetSpectrumData(float* data, int count, int channelOffset, int window);
    int GetOneShotCount() const { return (int)m_OneShots.size(); }
    // The voice of the index-th one-shot still playing; null past them.
    SoundChannelInstance* GetOneShotInstance(int index) const;
    // 3D state for the frame, after the listener's.
    void Update();
    void FixedUpdate();
    void AssignProps();
    // The kit's rolloff for a voice of this source at the distance, in [0, 1].
    float CalculateRolloff(float distance) const;
    void UnbindFromChannelInstance(SoundChannelInstance* instance);
    // Stops and releases the source's groups (the kit is closing).
    void MainThreadCleanupGroups();

    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;
    // Each setter stores the value and passes it to the main voice and every one-shot.
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    void SetMute(bool mute);
    void SetPriority(int priority);
    void SetPan(float pan);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetDopplerLevel(float level);
    void SetInsideConeAngle(float angle);
    void SetOutsideConeAngle(float angle);
    void SetOutsideConeVolume(float volume);
    void SetBypassEffects(bool bypass);
    void SetBypassListenerEffects(bool bypass);
    void SetBypassReverbZones(bool bypass);
    void SetIgnoreListenerVolume(bool ignore);
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    float GetPitch() const { return m_AudioParameters.pitch; }
    float GetSecPosition() const;
    void SetSecPosition(float seconds);
    UInt32 GetSamplePosition() const;
    void SetSamplePosition(UInt32 sample);
    // The filter units of the game object's built-in and script filters, in component order.
    bool GetFilterComponents(std::vector<FMOD::DSP*>& out, bool create) const;
    // Moves those units into the source's wet group.
    void ApplyFilters();
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    bool GetIgnoreListenerVolume() const { return m_AudioParameters.ignoreListenerVolume; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    float GetVolume() const { return m_AudioParameters.volume; }
    bool GetLoop() const { return m_AudioParameters.loop; }
    bool GetMute() const { return m_AudioParameters.mute; }
    int GetPriority() const { return m_AudioParameters.priority; }
    float GetPan() const { return m_AudioParameters.pan; }
    float GetMinDistance() const { return m_AudioParameters.minDistance; }
    float GetMaxDistance() const { return m_AudioParameters.maxDistance; }
    float GetDopplerLevel() const { return m_AudioParameters.dopplerLevel; }
    int GetRolloffMode() const { return m_AudioParameters.rolloffMode; }
    void SetRolloffMode(int mode) { m_AudioParameters.rolloffMode = mode; }
    bool GetBypassEffects() const { return m_AudioParameters.bypassEffects; }
    bool GetBypassListenerEffects() const { return m_AudioParameters.bypassListenerEffects; }
    bool GetBypassReverbZones() const { return m_AudioParameters.bypassReverbZones; }
    // The constant curves: one key at time 0. Spread is stored as a fraction of 360 degrees.
    float GetPanLevel() const;
    void SetPanLevel(float level);
    float GetSpread() const;
    void SetSpread(float degrees);
    float GetReverbZoneMix() const;
    void SetReverbZoneMix(float mix);
    bool IsPlayingScripting() const { return IsPlaying(); }
    // The main voice starts or ends at t seconds of the pause-corrected DSP clock; nothing without one.
    void SetScheduledStartTime(double t);
    void SetScheduledEndTime(double t);
    AudioParameters& GetParameters() { return m_AudioParameters; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    SoundChannelInstance* GetChannelInstance() const { return m_Channel.Get(); }

    // The rolloff callback the audio manager installs on the kit.
    static float RolloffCallback(FMOD::Channel* channel, float distance);

    // Routes the source's groups again (the manager calls it when a mixer changes).
    void ConfigureFMODGroups();
    // The output mixer group and its mixer, when they resolve.
    AudioMixerGroup* OutputGroup() const;
    AudioMixer* OutputMixer() const;
    PPtr<Object> GetOutputAudioMixerGroup() const { return m_OutputAudioMixerGroup; }
    void SetOutputAudioMixerGroup(PPtr<Object> group);

  private:
    void CreateFMODGroups();
    void DoUpdate();
    bool UpdateParameters(SoundChannelInstance* instance);
    // The main voice's instance and every one-shot's.
    template <class Each> void ForEachChannel(Each each);
    // The early refusals of both plays; false when nothing may play.
    bool MayPlay() const;
    void ApplyPauseWish(SoundChannelInstance& instance) const;
    // Version 1's three rolloff numbers as a custom rolloff curve, at distance over MaxDistance.
    void CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume);

    struct OneShot
    {
        SoundChannel channel;
    };

    // The mixer group class is a stand-in still: the reference is kept as a plain object reference.
    PPtr<Object> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    AudioParameters m_AudioParameters;
    SoundChannel m_Channel;
    FMOD::ChannelGroup* m_DryGroup = nullptr;
    FMOD::ChannelGroup* m_WetGroup = nullptr;
    bool m_PauseRequested = true;
    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    UInt32 m_SamplePosition = 0;
    std::list<OneShot> m_OneShots;
    float m_InsideConeAngle = 360.0f;
    float m_OutsideConeAngle = 360.0f;
    float m_OutsideConeVolume = 1.0f;
    bool m_IgnoreListenerPause = false;
    bool m_OlderData = false;
    // The script filter played as the main voice when there is no clip.
    FMOD::DSP* m_PlayingDSP = nullptr;
};

void RegisterClass_AudioSource();
