// The movie and webcam textures' script calls, and the microphone's device list. The webcam
// device array is filled by the managed struct's field offsets as Mono reports them, so that the
// layout of the 64-bit runtime is the one written.
#include "artifacts/generated/common/modules/AudioModuleBindings.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/WebCamTexture.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <string>
#include <vector>

namespace
{
typedef ReadOnlyScriptingObjectOfType<MovieTexture> MovieArgument;

void MovieTexture_CUSTOM_INTERNAL_CALL_Play(MovieArgument self)
{
    self->Play();
}

void MovieTexture_CUSTOM_INTERNAL_CALL_Stop(MovieArgument self)
{
    self->Stop();
}

void MovieTexture_CUSTOM_INTERNAL_CALL_Pause(MovieArgument self)
{
    self->Pause();
}

bool MovieTexture_Get_Custom_PropIsPlaying(MovieArgument self)
{
    return self->IsPlaying();
}

bool MovieTexture_Get_Custom_PropIsReadyToPlay(MovieArgument self)
{
    return self->ReadyToPlay();
}

bool MovieTexture_Get_Custom_PropLoop(MovieArgument self)
{
    return self->GetLoop();
}

void MovieTexture_Set_Custom_PropLoop(MovieArgument self, bool loop)
{
    self->SetLoop(loop);
}

float MovieTexture_Get_Custom_PropDuration(MovieArgument self)
{
    return self->GetDuration();
}

MonoArray* DeviceNameArray(const std::vector<std::string>& names)
{
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().string, sizeof(MonoString*), names.size());
    for (size_t i = 0; i < names.size() && array != nullptr; ++i)
        *Scripting::GetScriptingArrayStringElementImpl(array, (int)i) =
            MonoStringNewLength(names[i].c_str(), (int)names[i].size());
    return array;
}

// WebCamDevice elements: the name's and the flags' offsets within the value, as Mono lays it out.
MonoArray* WebCamTexture_Get_Custom_PropDevices()
{
    std::vector<MonoWebCamDevice> devices;
    WebCamTexture::GetDeviceNames(devices, true);
    GetRegisteredWebCamDevices(devices);
    MonoClass* klass = GetScriptingManager().GetCommonClasses().webCamDevice;
    if (klass == nullptr)
        return nullptr;
    MonoClassField* nameField = mono_class_get_field_from_name(klass, "m_Name");
    MonoClassField* flagsField = mono_class_get_field_from_name(klass, "m_Flags");
    const int size = mono_class_value_size(klass, nullptr);
    MonoArray* array = scripting_array_new(klass, size, devices.size());
    if (array == nullptr || nameField == nullptr || flagsField == nullptr)
        return array;
    const size_t nameOffset = size_t(mono_field_get_offset(nameField)) - sizeof(MonoObject);
    const size_t flagsOffset = size_t(mono_field_get_offset(flagsField)) - sizeof(MonoObject);
    for (size_t i = 0; i < devices.size(); ++i)
    {
        char* element = static_cast<char*>(scripting_array_element_ptr(array, int(i), size));
        MonoString* name = MonoStringNewLength(devices[i].name.c_str(), int(devices[i].name.size()));
        mono_gc_wbarrier_generic_store(element + nameOffset, reinterpret_cast<MonoObject*>(name));
        *reinterpret_cast<int*>(element + flagsOffset) = devices[i].flags;
    }
    return array;
}

MonoArray* Microphone_Get_Custom_PropDevices()
{
    AudioManager* manager = GetAudioManagerPtr();
    return DeviceNameArray(manager != nullptr ? manager->GetRecordDevices() : std::vector<std::string>());
}

void ExportMovieTextureBindingsReal()
{
    RegisterInternalCall("OrvexEngine.MovieTexture::INTERNAL_CALL_Play",
                         (const void*)MovieTexture_CUSTOM_INTERNAL_CALL_Play);
    RegisterInternalCall("OrvexEngine.MovieTexture::INTERNAL_CALL_Stop",
                         (const void*)MovieTexture_CUSTOM_INTERNAL_CALL_Stop);
    RegisterInternalCall("OrvexEngine.MovieTexture::INTERNAL_CALL_Pause",
                         (const void*)MovieTexture_CUSTOM_INTERNAL_CALL_Pause);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_loop", (const void*)MovieTexture_Get_Custom_PropLoop);
    RegisterInternalCall("OrvexEngine.MovieTexture::set_loop", (const void*)MovieTexture_Set_Custom_PropLoop);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_isPlaying", (const void*)MovieTexture_Get_Custom_PropIsPlaying);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_isReadyToPlay",
                         (const void*)MovieTexture_Get_Custom_PropIsReadyToPlay);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_duration", (const void*)MovieTexture_Get_Custom_PropDuration);
}

void ExportWebCamTextureBindingsReal()
{
    RegisterInternalCall("OrvexEngine.WebCamTexture::get_devices", (const void*)WebCamTexture_Get_Custom_PropDevices);
}
} // namespace

void ExportMicrophoneBindings()
{
    RegisterInternalCall("OrvexEngine.Microphone::get_devices", (const void*)Microphone_Get_Custom_PropDevices);
}

void InstallVideoBindings()
{
    g_ExportMovieTextureBindings = ExportMovieTextureBindingsReal;
    g_ExportWebCamTextureBindings = ExportWebCamTextureBindingsReal;
}
