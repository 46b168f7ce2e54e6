#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"

// The module's classes after the manager, in the module's order; the clips, the listener, the
// source, the audio behaviour, the filters, reverb zones, mixers and the video textures are built,
// the others still stand in.
#define ORVEX_AUDIO_STAND_IN_CLASSES(X)                                                                      \
    X(AudioListener)                                                                                         \
    X(AudioSource)                                                                                           \
    X(AudioClip)                                                                                             \
    X(AudioBehaviour)                                                                                        \
    X(SampleClip) X(AudioReverbFilter) X(AudioHighPassFilter) X(AudioChorusFilter) X(AudioReverbZone)        \
        X(AudioEchoFilter) X(AudioLowPassFilter) X(AudioDistortionFilter) X(AudioFilter) X(AudioMixer)       \
            X(AudioMixerGroup) X(AudioMixerSnapshot) X(BaseVideoTexture) X(MovieTexture) X(WebCamTexture)
#define ORVEX_DECLARE_AUDIO_CLASS_REGISTRAR(Name) void RegisterClass_##Name();
ORVEX_AUDIO_STAND_IN_CLASSES(ORVEX_DECLARE_AUDIO_CLASS_REGISTRAR)
#undef ORVEX_DECLARE_AUDIO_CLASS_REGISTRAR

namespace
{
// The audio bindings' units sit above this library and hand their registrars over.
void (*s_AudioBindingsRegistrar)() = nullptr;
void (*s_AudioMixerBindingsRegistrar)() = nullptr;
void (*s_AudioMixerSnapshotBindingsRegistrar)() = nullptr;
void (*s_AudioMixerGroupBindingsRegistrar)() = nullptr;
} // namespace

void SetAudioBindingsRegistrar(void (*registrar)())
{
    s_AudioBindingsRegistrar = registrar;
}

void SetAudioMixerBindingsRegistrars(void (*mixer)(), void (*snapshot)(), void (*group)())
{
    s_AudioMixerBindingsRegistrar = mixer;
    s_AudioMixerSnapshotBindingsRegistrar = snapshot;
    s_AudioMixerGroupBindingsRegistrar = group;
}

void ExportAudioMixerBindings()
{
    if (s_AudioMixerBindingsRegistrar != nullptr)
        s_AudioMixerBindingsRegistrar();
}

void ExportAudioMixerSnapshotBindings()
{
    if (s_AudioMixerSnapshotBindingsRegistrar != nullptr)
        s_AudioMixerSnapshotBindingsRegistrar();
}

void ExportAudioMixerGroupBindings()
{
    if (s_AudioMixerGroupBindingsRegistrar != nullptr)
        s_AudioMixerGroupBindingsRegistrar();
}

void RegisterClass_AudioManager()
{
    RegisterInitializeClassCallback(AudioManager::GetClassIDStatic(), AudioManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterModuleClasses_Audio(ClassRegistrationContext&)
{
    RegisterClass_AudioManager();
#define ORVEX_CALL_AUDIO_CLASS_REGISTRAR(Name) RegisterClass_##Name();
    ORVEX_AUDIO_STAND_IN_CLASSES(ORVEX_CALL_AUDIO_CLASS_REGISTRAR)
#undef ORVEX_CALL_AUDIO_CLASS_REGISTRAR
}

void RegisterModuleICalls_Audio()
{
    if (s_AudioBindingsRegistrar != nullptr)
        s_AudioBindingsRegistrar();
    ExportAudioMixerBindings();
    ExportAudioMixerSnapshotBindings();
    ExportAudioMixerGroupBindings();
    ExportOrvexEngineWebCamTexture();
    ExportMovieTextureBindings();
}

void InitializeModule_Audio()
{
    InitializeAudioModule();
}

void CleanupModule_Audio()
{
    CleanupAudioModule();
}

void RegisterModule_Audio()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_Audio, RegisterModuleICalls_Audio,
                                            InitializeModule_Audio, CleanupModule_Audio);
}

void InstallAudioModule()
{
    g_AudioModuleRegistration = RegisterModule_Audio;
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_Audio();
}
