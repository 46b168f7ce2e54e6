#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/Types.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace FMOD
{
class System;
class ChannelGroup;
class DSP;
} // namespace FMOD
class SoundManager;
class AudioScriptBufferManager;
class AudioListener;
class AudioSource;
class AudioReverbZone;
class AudioClip;
class AudioMixer;
namespace Orvex
{
class GameObject;
}
class WWW;
struct Vector3f;
namespace FMOD
{
class Sound;
}

// The DSP tick, flags and sample rate that every engine effect state points to. The tick is written
// by the master DSP on the mixer thread; the main thread writes flags and rate in Update. Relaxed
// atomics: each word stands alone.
struct AudioMasterDSPInternal
{
    std::atomic<UInt64> dspTick{0};
    std::atomic<UInt32> flags{0};
    std::atomic<SInt32> sampleRate{0};
};
extern AudioMasterDSPInternal g_AudioMasterDSPInternal;

// Master DSP flags.
enum
{
    kAudioMasterDSPUpdated = 1,
    kAudioMasterDSPPlayerPaused = 2,
};

// The global audio manager (class 11, manager slot 3): owns the sound kit's system object, starts it
// from the project's audio settings, builds the four master groups, runs the audio frame work,
// pauses all audio and keeps the pause-corrected DSP clock. Main thread.
class AudioManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager, 11)
    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    bool InitFMOD();
    void CloseFMOD();
    void ShutdownReinitializeAndReload();
    // True for 0; else logs prefix followed by the kit's text and keeps both as the last error.
    bool ValidateFMODResult(int result, const char* prefix);
    void FixMasterGroupRouting();

    void Update();
    void FixedUpdate();
    void SetPause(bool pause);
    bool GetPause() const { return m_IsPaused; }
    // Seconds of kit time with the paused periods removed.
    double GetDSPTime();
    UInt64 GetRealDSPTime();
    // The start of a scheduled play on the kit's clock: time > 0 is absolute on GetDSPTime's clock,
    // time < 0 a delay from clock; truncated to a whole count.
    static UInt64 ScheduledStartTicks(double time, UInt64 accumulatedPauseTicks, UInt64 clock, int rate);

    void SetVolume(float volume);
    float GetVolume() const { return m_ActiveVolume; }
    int GetSpeakerCount() const;
    float GetCPUUsage();
    int GetMemoryAllocated();
    void UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                        const Vector3f& forward);

    // Registered listeners, updated each frame (or fixed step) before the kit's update.
    void AddAudioListener(AudioListener* listener);
    void RemoveAudioListener(AudioListener* listener);
    AudioListener* GetAudioListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.front(); }
    // Registered sources, updated after the listeners.
    void AddAudioSource(AudioSource* source);
    void RemoveAudioSource(AudioSource* source);
    // Zones whose reverbs follow their game objects each frame; a new one goes first.
    void AddAudioReverbZone(AudioReverbZone* zone);
    void RemoveAudioReverbZone(AudioReverbZone* zone);
    const std::vector<AudioReverbZone*>& GetAudioReverbZones() const { return m_ReverbZones; }

    void AddAudioMixer(AudioMixer* mixer);
    void RemoveAudioMixer(AudioMixer* mixer);
    const std::vector<AudioMixer*>& GetAudioMixers() const { return m_Mixers; }
    // Every source routes its groups again, then every mixer its master group.
    void OnMixerChanged();
    // The mixers playing into mixer (and theirs, in turn) lose their run time, not their loaded
    // description: each builds again on its next use and routes past the mixer that went.
    void CleanupDependentMixers(AudioMixer* mixer);
    // 1 (fixed step) when the object or an ancestor has a rigid body, else 2 (frame).
    int GetAutomaticUpdateMode(Orvex::GameObject* gameObject) const;

    SoundManager* GetSoundManager() const { return m_SoundManager; }
    // Made on first request, deleted with the manager.
    AudioScriptBufferManager& GetScriptBufferManager();
    // A kit sound read from a download through the clip's download callbacks; null on failure
    // (the kit's text and code kept as the last error, nothing logged).
    FMOD::Sound* CreateFMODSoundFromWWW(WWW* www, int type, int format, int frequency, int channels, bool stream);
    // A user-fed stream that drains the clip's queue at the movie's rate and channel count.
    FMOD::Sound* CreateFMODSoundFromMovie(AudioClip* clip);
    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }

    // Microphones: the kit's recording drivers by display name (a repeated kit name gets " 1",
    // " 2", ...). Recording needs the user's microphone authorization.
    std::vector<std::string> GetRecordDevices();
    int GetMicrophoneDeviceIDFromName(const std::string& name);
    void GetDeviceCaps(int device, int* minFrequency, int* maxFrequency);
    // A new clip named "Microphone" recorded into, or null.
    AudioClip* StartRecord(int device, bool loop, int lengthSec, int frequency);
    bool EndRecord(int device);
    bool IsRecording(int device);
    unsigned GetRecordPosition(int device);
    AudioClip* GetMicAudioClip(int device);
    bool HasMicrophoneAuthorization() const;
    void ReportError(const char* text, int result);
    static void CapsToSoundFormat(unsigned caps, int* format, int* bytesPerSample);
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }

    // Serialized settings.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    bool m_DisableAudio = false;

    // Run-time state.
    float m_ActiveVolume = 1.0f;
    bool m_IsPaused = false;
    bool m_ProfilerEnabled = false;
    unsigned m_DriverCaps = 0;
    int m_DriverSpeakerMode = 0;
    int m_ActiveSpeakerMode = 2;
    int m_ActiveSampleRate = 0;
    int m_ActiveDSPBufferSize = 0;
    int m_ActiveVirtualVoiceCount = 512;
    int m_ActiveRealVoiceCount = 32;
    std::string m_LastErrorString;
    int m_LastErrorResult = 0;
    UInt64 m_AccumulatedPauseTicks = 0;
    UInt64 m_PauseStartTicks = 0;
    std::map<std::string, int> m_MicrophoneDeviceNames;
    std::map<int, PPtr<AudioClip>> m_MicrophoneClips;

  private:
    bool InitNormal();
    void CopyConfiguredSettings();
    bool ActiveSettingsDiffer() const;
    int OutputRate();
    // Logs a failing kit call by the error convention; true when it succeeded.
    bool CheckCall(int result, const char* call, int line);

    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD::DSP* m_MasterDSP = nullptr;
    SoundManager* m_SoundManager = nullptr;
    AudioScriptBufferManager* m_ScriptBufferManager = nullptr;
    std::vector<AudioListener*> m_Listeners;
    std::vector<AudioSource*> m_Sources;
    std::vector<AudioReverbZone*> m_ReverbZones;
    std::vector<AudioMixer*> m_Mixers;
};

// The kit's memory label for a kit memory type (its low 16 bits).
MemLabelId AudioKitMemoryLabel(unsigned type);
// The kit's file hooks: names from data open only inside the data folder or an archive.
int AudioFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
int AudioFileClose(void* handle, void* userData);
int AudioFileRead(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void* userData);
int AudioFileSeek(void* handle, unsigned position, void* userData);

// The message of a failing kit call: "%s(%d) : Error executing %s (%s)".
std::string FormatFMODError(const char* file, int line, const char* call, int result);

// Puts the audio module into the module manager's slot (and registers it when the manager has
// loaded already).
void InstallAudioModule();
