// The audio settings' script calls that read the running kit (its output rate and its DSP buffer),
// and the clip's description and sample reads. The remaining audio calls come with the classes
// they bind.
#include "artifacts/generated/common/modules/AudioModuleBindings.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstdio>

namespace
{
FMOD::System* RunningKit()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// 0 while audio is not running.
int AudioSettings_Get_Custom_PropOutputSampleRate()
{
    int rate = 0;
    if (FMOD::System* system = RunningKit())
        system->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL);
    return rate;
}

// The out values keep what they held when audio is not running or the kit fails.
void AudioSettings_CUSTOM_GetDSPBufferSize(int* bufferLength, int* numBuffers)
{
    FMOD::System* system = RunningKit();
    if (system == nullptr)
        return;
    const FMOD::Result result =
        GetAudioManager().GetFMODSystem()->getDSPBufferSize((unsigned int*)bufferLength, numBuffers);
    if (result != FMOD::kOK)
        DebugStringToFile(FormatFMODError("artifacts/generated/common/modules/AudioBindings.gen",
                                          __LINE__ - 2,
                                          "GetAudioManager().GetFMODSystem()->getDSPBufferSize((unsigned "
                                          "int*)bufferLength, numBuffers)",
                                          result),
                          0, "", 0, kLogModeError);
}
typedef ReadOnlyScriptingObjectOfType<AudioClip> ClipArgument;

float AudioClip_Get_Custom_PropLength(ClipArgument self)
{
    return self->GetLengthSec();
}

int AudioClip_Get_Custom_PropSamples(ClipArgument self)
{
    return self->GetSampleCount();
}

int AudioClip_Get_Custom_PropChannels(ClipArgument self)
{
    return self->GetChannelCount();
}

int AudioClip_Get_Custom_PropFrequency(ClipArgument self)
{
    return self->GetFrequency();
}

// The array's length in values over the channel count gives the frames; the offset is the clip's.
bool AudioClip_CUSTOM_GetData(ClipArgument self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = self.GetReference();
    const int channels = clip.GetChannelCount();
    if (channels <= 0)
    {
        char message[1024];
        std::snprintf(message, sizeof(message), "AudioClip.GetData failed; AudioClip %s contains no data", clip.GetName());
        ErrorStringObject(message, &clip);
        return false;
    }
    if (data == nullptr)
        return false;
    const size_t length = ScriptingArrayLength(data);
    return clip.GetData(ScriptingArrayElements<float>(data), UInt64(length / size_t(channels)), UInt64(offsetSamples));
}
} // namespace

void ExportAudioBindings()
{
    RegisterInternalCall("OrvexEngine.AudioSettings::get_outputSampleRate",
                         (const void*)AudioSettings_Get_Custom_PropOutputSampleRate);
    RegisterInternalCall("OrvexEngine.AudioSettings::GetDSPBufferSize",
                         (const void*)AudioSettings_CUSTOM_GetDSPBufferSize);
    RegisterInternalCall("OrvexEngine.AudioClip::get_length", (const void*)AudioClip_Get_Custom_PropLength);
    RegisterInternalCall("OrvexEngine.AudioClip::get_samples", (const void*)AudioClip_Get_Custom_PropSamples);
    RegisterInternalCall("OrvexEngine.AudioClip::get_channels", (const void*)AudioClip_Get_Custom_PropChannels);
    RegisterInternalCall("OrvexEngine.AudioClip::get_frequency", (const void*)AudioClip_Get_Custom_PropFrequency);
    RegisterInternalCall("OrvexEngine.AudioClip::GetData", (const void*)AudioClip_CUSTOM_GetData);
    ExportMicrophoneBindings();
}

void InstallAudioModuleBindings()
{
    SetAudioBindingsRegistrar(ExportAudioBindings);
    InstallAudioMixerBindings();
    InstallVideoBindings();
    InstallAudioModule();
}
