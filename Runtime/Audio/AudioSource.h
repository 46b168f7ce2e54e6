#pragma once

// The component that plays sound in the scene: its clip on one main channel, routed through its
// dry and wet groups into one of the audio manager's four groups, placed in 3D every frame and
// attenuated by its rolloff, which the kit asks for through the rolloff callback.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"

class AudioClip;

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
    static void InitializeClass() {}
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
    void Stop(bool alsoOneShots);
    void Pause();
    bool IsPlaying() const;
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
    void SetVolume(float volume);
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    AudioParameters& GetParameters() { return m_AudioParameters; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    SoundChannelInstance* GetChannelInstance() const { return m_Channel.Get(); }

    // The rolloff callback the audio manager installs on the kit.
    static float RolloffCallback(FMOD::Channel* channel, float distance);

  private:
    void CreateFMODGroups();
    void ConfigureFMODGroups();
    void DoUpdate();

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
};

void RegisterClass_AudioSource();
