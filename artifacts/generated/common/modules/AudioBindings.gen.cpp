// The audio settings' script calls that read the running kit: its output rate and its DSP buffer.
// The remaining audio calls come with the classes they bind.
#include "artifacts/generated/common/modules/AudioModuleBindings.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/LogAssert.h"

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
} // namespace

void ExportAudioBindings()
{
    RegisterInternalCall("OrvexEngine.AudioSettings::get_outputSampleRate",
                         (const void*)AudioSettings_Get_Custom_PropOutputSampleRate);
    RegisterInternalCall("OrvexEngine.AudioSettings::GetDSPBufferSize",
                         (const void*)AudioSettings_CUSTOM_GetDSPBufferSize);
}

void InstallAudioModuleBindings()
{
    SetAudioBindingsRegistrar(ExportAudioBindings);
    InstallAudioModule();
}
