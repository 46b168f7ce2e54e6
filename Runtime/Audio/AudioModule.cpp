#include "Runtime/Audio/AudioModule.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/BaseObject.h"

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // Scheduled sources and the kit's update run before the sound manager starts its channels.
    manager->Update();
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

// Clips, movies and script filters come with their own layers; until then nothing is made.
MovieTexture* AudioModule::CreateMovieTextureFromWWW(WWW&)
{
    return nullptr;
}

AudioClip* AudioModule::CreateAudioClipFromWWW(WWW&, bool, int)
{
    return nullptr;
}

bool AudioModule::IsFormatSupportedByPlatform(const char*)
{
    return false;
}

FMOD::DSP* AudioModule::GetOrCreateDSPFromCustomFilter(AudioCustomFilter*)
{
    return nullptr;
}

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(VudiDoverezor*)
{
    return nullptr;
}

void AudioModule::DeleteAudioCustomFilter(AudioCustomFilter*) {}

FMOD::DSP* AudioModule::GetDSPFromAudioCustomFilter(AudioCustomFilter*)
{
    return nullptr;
}

void AudioModule::SetBypassOnDSP(FMOD::DSP* dsp, bool bypass)
{
    if (dsp != nullptr)
        dsp->setBypass(bypass);
}

void AudioModule::AudioManagerAwakeFromLoad(AwakeFromLoadMode mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AwakeFromLoad(mode);
}

void InitializeAudioModule()
{
    SetIAudio(ORVEX_NEW(AudioModule, kMemAudio)());
}

void CleanupAudioModule()
{
    AudioModule* module = static_cast<AudioModule*>(GetIAudio());
    SetIAudio(nullptr);
    ORVEX_DELETE(module, kMemAudio);
}
