#pragma once

enum AwakeFromLoadMode : int;
class WWW;
class MovieTexture;
class AudioClip;
class AudioCustomFilter;
class VudiDoverezor;
namespace FMOD
{
class DSP;
}

// The audio module's services to the frame loop and the rest of the engine. The slot order is
// the interface: every caller uses these slots. Null while the module is absent.
class IAudio
{
  public:
    virtual void SetPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;
    virtual void SuspendVideoTextures() = 0;
    virtual void ResumeVideoTextures() = 0;
    virtual MovieTexture* CreateMovieTextureFromWWW(WWW& www) = 0;
    virtual AudioClip* CreateAudioClipFromWWW(WWW& www, bool stream, int type) = 0;
    virtual bool IsFormatSupportedByPlatform(const char* type) = 0;
    virtual FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(VudiDoverezor* behaviour) = 0;
    // Null is ignored.
    virtual void DeleteAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) = 0;

  protected:
    // No virtual destructor: the module frees its own instance.
    ~IAudio() {}
};

IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
