#pragma once

#include "Runtime/Interfaces/IAudio.h"

// The audio module's service: every slot forwards to the audio classes. One instance, allocated
// under kMemAudio by the module's initialise function and installed with SetIAudio.
class AudioModule : public IAudio
{
  public:
    void SetPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    // The video textures come with movie playback; until then there are none to drive.
    void StopVideoTextures() override;
    void UpdateVideoTextures() override;
    void PauseVideoTextures() override;
    void SuspendVideoTextures() override;
    void ResumeVideoTextures() override;
    MovieTexture* CreateMovieTextureFromWWW(WWW& www) override;
    AudioClip* CreateAudioClipFromWWW(WWW& www, bool stream, int type) override;
    bool IsFormatSupportedByPlatform(const char* type) override;
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(VudiDoverezor* behaviour) override;
    void DeleteAudioCustomFilter(AudioCustomFilter* filter) override;
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override;
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override;
    void AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) override;
};

void InitializeAudioModule();
void CleanupAudioModule();

// The registrar of the audio bindings (ExportAudioBindings), which the module's internal-call
// registration runs first; null leaves them out.
void SetAudioBindingsRegistrar(void (*registrar)());
// The mixer's, its snapshots' and its groups' registrars, run next in that order; null leaves each
// out.
void SetAudioMixerBindingsRegistrars(void (*mixer)(), void (*snapshot)(), void (*group)());
void ExportAudioMixerBindings();
void ExportAudioMixerSnapshotBindings();
void ExportAudioMixerGroupBindings();
