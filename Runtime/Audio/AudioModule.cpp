#include "Runtime/Audio/AudioModule.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Video/MovieTexture.h"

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

void AudioModule::StopVideoTextures()
{
    BaseVideoTexture::StopVideoTextures();
}

void AudioModule::UpdateVideoTextures()
{
    BaseVideoTexture::UpdateVideoTextures();
}

void AudioModule::PauseVideoTextures()
{
    BaseVideoTexture::PauseVideoTextures();
}

void AudioModule::SuspendVideoTextures()
{
    BaseVideoTexture::SuspendVideoTextures();
}

void AudioModule::ResumeVideoTextures()
{
    BaseVideoTexture::ResumeVideoTextures();
}

// The texture is returned whatever the download holds so far.
MovieTexture* AudioModule::CreateMovieTextureFromWWW(WWW& www)
{
    MovieTexture* movie = static_cast<MovieTexture*>(
        Object::Produce(MovieTexture::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (movie == nullptr)
        return nullptr;
    movie->Reset();
    movie->InitStream(&www);
    return movie;
}

AudioClip* AudioModule::CreateAudioClipFromWWW(WWW& www, bool stream, int type)
{
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (clip == nullptr)
        return nullptr;
    clip->Reset();
    if (!clip->InitStream(&www, nullptr, stream, type))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsFormatSupportedByPlatform(const char* type)
{
    return type != nullptr && AudioClip::IsFormatSupportedByPlatform(type);
}

FMOD::DSP* AudioModule::GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(VudiDoverezor* behaviour)
{
    return new AudioCustomFilter(behaviour);
}

void AudioModule::DeleteAudioCustomFilter(AudioCustomFilter* filter)
{
    delete filter;
}

FMOD::DSP* AudioModule::GetDSPFromAudioCustomFilter(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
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
