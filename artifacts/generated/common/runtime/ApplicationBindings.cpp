// The application's internal calls: quitting, levels, folders, versions, screenshots, the frame
// rate, the log callback, loading priority and user authorization; and the persistent listeners'
// invocation. Several answers are fixed in this desktop player.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "PlatformDependent/Linux/PlatformUtilities/URLUtility.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadLevelOperation.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PersistentDataPath.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Runtime/Utilities/Word.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <csignal>
#include <cstdlib>

namespace
{
// Each method of the array on the target, in order; one that throws is logged and the next runs.
void WeakListenerBindings_CUSTOM_InvokeCallbacks(MonoObject* target, intptr_t methodsHandle,
                                                 MonoArray* arguments)
{
    if (target == nullptr)
        return;
    MonoArray* methods = reinterpret_cast<MonoArray*>(mono_gchandle_get_target((uint32_t)methodsHandle));
    if (methods == nullptr)
        return;
    const uintptr_t count = mono_array_length(methods);
    for (uintptr_t i = 0; i < count; ++i)
    {
        MonoMethod* method = reinterpret_cast<MonoMethod*>(mono_array_get(methods, void*, i));
        if (method == nullptr)
            continue;
        MonoObject* exception = nullptr;
        mono_runtime_invoke_array(method, target, arguments, &exception);
        if (exception != nullptr)
            Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0,
                                    "Error Invoking OrvexEvent");
    }
}

void Application_CUSTOM_Quit()
{
    if (GetInputManagerPtr() != nullptr)
        ::Application_CUSTOM_Quit();
}

void Application_CUSTOM_CancelQuit()
{
    if (GetInputManagerPtr() != nullptr)
        ::Application_CUSTOM_CancelQuit();
}

int Application_Get_Custom_PropLoadedLevel()
{
    return PlayerGetLoadedLevel();
}

MonoString* Application_Get_Custom_PropLoadedLevelName()
{
    return MonoStringNew(PlayerGetLoadedLevelName());
}

// Resolves while the strings are alive; the new managed operation takes the load's reference.
MonoObject* Application_CUSTOM_LoadLevelAsync(ICallString name, int index, bool additive,
                                              bool mustCompleteNextFrame)
{
    std::string scenePath, assetsPath;
    int levelIndex = -1;
    const std::string levelName = name.IsNull() ? std::string() : name.AsUTF8();
    if (!GetLevelAndAssetPath(levelName, index, &scenePath, &assetsPath, &levelIndex))
        return nullptr;
    LoadLevelOperation* operation = LoadLevelOperation::LoadLevel(
        scenePath, assetsPath, levelIndex,
        additive ? LoadLevelOperation::kLoadAdditiveLevel : LoadLevelOperation::kLoadLevel,
        mustCompleteNextFrame);
    return ScriptingAsyncOperationFor(operation);
}

bool Application_Get_Custom_PropIsLoadingLevel()
{
    return IsLoadingLevel();
}

int Application_Get_Custom_PropLevelCount()
{
    return PlayerGetLevelCount();
}

float Application_CUSTOM_GetStreamProgressForLevelByName(ICallString)
{
    return 1.0f;
}

float Application_CUSTOM_GetStreamProgressForLevel(int index)
{
    return index >= 0 && index < PlayerGetLevelCount() ? 1.0f : 0.0f;
}

int Application_Get_Custom_PropStreamedBytes()
{
    return 0;
}

bool Application_CUSTOM_CanStreamedLevelBeLoadedByName(ICallString name)
{
    const std::string levelName = name.IsNull() ? std::string() : name.AsUTF8();
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings != nullptr && settings->GetLevelIndex(levelName) != -1)
        return true;
    return GetHasLateBoundLevelFromAssetBundle(levelName);
}

bool Application_CUSTOM_CanStreamedLevelBeLoaded(int index)
{
    return index >= 0 && index < PlayerGetLevelCount();
}

bool Application_Get_Custom_PropIsPlaying()
{
    return IsWorldPlaying();
}

bool Application_Get_Custom_PropIsEditor()
{
    return false;
}

bool Application_Get_Custom_PropIsWebPlayer()
{
    const int platform = (int)systeminfo::GetRuntimePlatform();
    return platform == 3 || platform == 5;
}

int Application_Get_Custom_PropPlatform()
{
    return (int)systeminfo::GetRuntimePlatform();
}

void Application_CUSTOM_CaptureScreenshot(ICallString fileName, int superSize)
{
    if (!fileName.IsNull())
        QueueScreenshot(fileName.AsUTF8(), superSize);
}

bool Application_Get_Custom_PropRunInBackground()
{
    return GetPlayerRunInBackground();
}

void Application_Set_Custom_PropRunInBackground(bool value)
{
    SetPlayerRunInBackground(value);
}

void Application_CUSTOM_DontDestroyOnLoad(ReadOnlyScriptingObjectOfType<Object> object)
{
    if (Object* native = object.GetPtr())
        DontDestroyOnLoad(*native);
}

MonoString* Application_Get_Custom_PropDataPath()
{
    return MonoStringNew(GetAppDataPath());
}

MonoString* Application_Get_Custom_PropStreamingAssetsPath()
{
    return MonoStringNew(GetStreamingAssetsPath());
}

MonoString* Application_Get_Custom_PropPersistentDataPath()
{
    return MonoStringNew(GetPersistentDataPathApplicationSpecific());
}

MonoString* Application_Get_Custom_PropTemporaryCachePath()
{
    return MonoStringNew(GetTemporaryCachePathApplicationSpecific());
}

MonoString* Application_Get_Custom_PropSrcValue()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return MonoStringNew(settings != nullptr ? settings->srcValue : std::string());
}

MonoString* Application_Get_Custom_PropAbsoluteURL()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return MonoStringNew(settings != nullptr ? settings->absoluteURL : std::string());
}

// Nothing is called in a player without a hosting page.
void Application_CUSTOM_Internal_ExternalCall(ICallString script)
{
    const std::string text = script.IsNull() ? std::string() : script.AsUTF8();
    LogString(Format("External Call: %s", text.c_str()));
}

MonoString* Application_Get_Custom_PropOrvexVersion()
{
    return MonoStringNew("5.0.0b18");
}

int Application_CUSTOM_GetBuildOrvexVersion()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->numericVersion : 0;
}

int Application_CUSTOM_GetNumericOrvexVersion(ICallString version)
{
    const std::string text = version.IsNull() ? std::string() : version.AsUTF8();
    return (int)GetNumericVersion(text.c_str());
}

bool Application_Get_Custom_PropWebSecurityEnabled()
{
    return false;
}

MonoString* Application_Get_Custom_PropWebSecurityHostUrl()
{
    return MonoStringNew("");
}

void Application_CUSTOM_OpenURL(ICallString url)
{
    if (!url.IsNull())
        OpenURL(url.AsUTF8());
}

// Ends the process on purpose, for testing crash handling.
void Application_CUSTOM_CommitSuicide(int mode)
{
    if (mode == 0)
    {
        printf_console("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        raise(SIGSEGV);
    }
    else if (mode == 1)
        FatalErrorString("Intentionally caused fatal error");
    else if (mode == 2)
        abort();
}

int Application_Get_Custom_PropTargetFrameRate()
{
    return GetTargetFrameRateFromScripting();
}

void Application_Set_Custom_PropTargetFrameRate(int value)
{
    SetTargetFrameRate(value);
}

int Application_Get_Custom_PropSystemLanguage()
{
    return systeminfo::GetSystemLanguage();
}

// The log sink's entry into the managed handlers: (message, trace, log type, on the main thread).
void LogCallbackImplementation(const std::string& message, const std::string& stackTrace, int logType)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return;
    // A thread the runtime does not know (a job worker) cannot enter managed code; its entries still
    // reach the log file.
    const bool mainThread = Thread::CurrentThreadIsMainThread();
    if (!mainThread && mono_domain_get() == nullptr)
        return;
    ScriptingInvocation invocation(manager->GetCommonClasses().callLogCallback);
    invocation.argumentList.AddString(message);
    invocation.argumentList.AddString(stackTrace);
    invocation.argumentList.AddInt(logType);
    invocation.argumentList.AddBoolean(mainThread);
    invocation.Invoke();
}

void Application_CUSTOM_SetLogCallbackDefined(bool defined, bool threadSafe)
{
    RegisterLogCallback(defined ? LogCallbackImplementation : nullptr, threadSafe);
}

int Application_Get_Custom_PropBackgroundLoadingPriority()
{
    return GetPreloadManager().GetThreadPriority();
}

void Application_Set_Custom_PropBackgroundLoadingPriority(int priority)
{
    GetPreloadManager().SetThreadPriority(priority);
}

int Application_Get_Custom_PropInternetReachability()
{
    return 2;
}

MonoObject* Application_CUSTOM_RequestUserAuthorization(int mode)
{
    return ScriptingAsyncOperationFor(GetUserAuthorizationManager().RequestUserAuthorization(mode));
}

bool Application_CUSTOM_HasUserAuthorization(int mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(mode);
}

void Application_CUSTOM_ReplyToUserAuthorizationRequest(bool reply, bool remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply, remember);
}

int Application_CUSTOM_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationManager().GetAuthorizationRequest();
}

MonoString* Application_Get_Custom_PropBundleIdentifier()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return MonoStringNew(settings != nullptr ? settings->iPhoneBundleIdentifier : std::string());
}

bool Application_Get_Custom_PropSubmitAnalytics()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetSubmitAnalytics();
}

const char* const s_OrvexEngineApplication_IcallNames[] = {
    "OrvexEngine.WeakListenerBindings::InvokeCallbacks",
    "OrvexEngine.Application::Quit",
    "OrvexEngine.Application::CancelQuit",
    "OrvexEngine.Application::get_loadedLevel",
    "OrvexEngine.Application::get_loadedLevelName",
    "OrvexEngine.Application::LoadLevelAsync",
    "OrvexEngine.Application::get_isLoadingLevel",
    "OrvexEngine.Application::get_levelCount",
    "OrvexEngine.Application::GetStreamProgressForLevelByName",
    "OrvexEngine.Application::GetStreamProgressForLevel",
    "OrvexEngine.Application::get_streamedBytes",
    "OrvexEngine.Application::CanStreamedLevelBeLoadedByName",
    "OrvexEngine.Application::CanStreamedLevelBeLoaded",
    "OrvexEngine.Application::get_isPlaying",
    "OrvexEngine.Application::get_isEditor",
    "OrvexEngine.Application::get_isWebPlayer",
    "OrvexEngine.Application::get_platform",
    "OrvexEngine.Application::CaptureScreenshot",
    "OrvexEngine.Application::get_runInBackground",
    "OrvexEngine.Application::set_runInBackground",
    "OrvexEngine.Application::DontDestroyOnLoad",
    "OrvexEngine.Application::get_dataPath",
    "OrvexEngine.Application::get_streamingAssetsPath",
    "OrvexEngine.Application::get_persistentDataPath",
    "OrvexEngine.Application::get_temporaryCachePath",
    "OrvexEngine.Application::get_srcValue",
    "OrvexEngine.Application::get_absoluteURL",
    "OrvexEngine.Application::Internal_ExternalCall",
    "OrvexEngine.Application::get_orvexVersion",
    "OrvexEngine.Application::GetBuildOrvexVersion",
    "OrvexEngine.Application::GetNumericOrvexVersion",
    "OrvexEngine.Application::get_webSecurityEnabled",
    "OrvexEngine.Application::get_webSecurityHostUrl",
    "OrvexEngine.Application::OpenURL",
    "OrvexEngine.Application::CommitSuicide",
    "OrvexEngine.Application::get_targetFrameRate",
    "OrvexEngine.Application::set_targetFrameRate",
    "OrvexEngine.Application::get_systemLanguage",
    "OrvexEngine.Application::SetLogCallbackDefined",
    "OrvexEngine.Application::get_backgroundLoadingPriority",
    "OrvexEngine.Application::set_backgroundLoadingPriority",
    "OrvexEngine.Application::get_internetReachability",
    "OrvexEngine.Application::RequestUserAuthorization",
    "OrvexEngine.Application::HasUserAuthorization",
    "OrvexEngine.Application::ReplyToUserAuthorizationRequest",
    "OrvexEngine.Application::GetUserAuthorizationRequestMode_Internal",
    "OrvexEngine.Application::get_bundleIdentifier",
    "OrvexEngine.Application::get_submitAnalytics",
};

const void* const s_OrvexEngineApplication_IcallFuncs[] = {
    (const void*)&WeakListenerBindings_CUSTOM_InvokeCallbacks,
    (const void*)&Application_CUSTOM_Quit,
    (const void*)&Application_CUSTOM_CancelQuit,
    (const void*)&Application_Get_Custom_PropLoadedLevel,
    (const void*)&Application_Get_Custom_PropLoadedLevelName,
    (const void*)&Application_CUSTOM_LoadLevelAsync,
    (const void*)&Application_Get_Custom_PropIsLoadingLevel,
    (const void*)&Application_Get_Custom_PropLevelCount,
    (const void*)&Application_CUSTOM_GetStreamProgressForLevelByName,
    (const void*)&Application_CUSTOM_GetStreamProgressForLevel,
    (const void*)&Application_Get_Custom_PropStreamedBytes,
    (const void*)&Application_CUSTOM_CanStreamedLevelBeLoadedByName,
    (const void*)&Application_CUSTOM_CanStreamedLevelBeLoaded,
    (const void*)&Application_Get_Custom_PropIsPlaying,
    (const void*)&Application_Get_Custom_PropIsEditor,
    (const void*)&Application_Get_Custom_PropIsWebPlayer,
    (const void*)&Application_Get_Custom_PropPlatform,
    (const void*)&Application_CUSTOM_CaptureScreenshot,
    (const void*)&Application_Get_Custom_PropRunInBackground,
    (const void*)&Application_Set_Custom_PropRunInBackground,
    (const void*)&Application_CUSTOM_DontDestroyOnLoad,
    (const void*)&Application_Get_Custom_PropDataPath,
    (const void*)&Application_Get_Custom_PropStreamingAssetsPath,
    (const void*)&Application_Get_Custom_PropPersistentDataPath,
    (const void*)&Application_Get_Custom_PropTemporaryCachePath,
    (const void*)&Application_Get_Custom_PropSrcValue,
    (const void*)&Application_Get_Custom_PropAbsoluteURL,
    (const void*)&Application_CUSTOM_Internal_ExternalCall,
    (const void*)&Application_Get_Custom_PropOrvexVersion,
    (const void*)&Application_CUSTOM_GetBuildOrvexVersion,
    (const void*)&Application_CUSTOM_GetNumericOrvexVersion,
    (const void*)&Application_Get_Custom_PropWebSecurityEnabled,
    (const void*)&Application_Get_Custom_PropWebSecurityHostUrl,
    (const void*)&Application_CUSTOM_OpenURL,
    (const void*)&Application_CUSTOM_CommitSuicide,
    (const void*)&Application_Get_Custom_PropTargetFrameRate,
    (const void*)&Application_Set_Custom_PropTargetFrameRate,
    (const void*)&Application_Get_Custom_PropSystemLanguage,
    (const void*)&Application_CUSTOM_SetLogCallbackDefined,
    (const void*)&Application_Get_Custom_PropBackgroundLoadingPriority,
    (const void*)&Application_Set_Custom_PropBackgroundLoadingPriority,
    (const void*)&Application_Get_Custom_PropInternetReachability,
    (const void*)&Application_CUSTOM_RequestUserAuthorization,
    (const void*)&Application_CUSTOM_HasUserAuthorization,
    (const void*)&Application_CUSTOM_ReplyToUserAuthorizationRequest,
    (const void*)&Application_CUSTOM_GetUserAuthorizationRequestMode_Internal,
    (const void*)&Application_Get_Custom_PropBundleIdentifier,
    (const void*)&Application_Get_Custom_PropSubmitAnalytics,
};
static_assert(sizeof(s_OrvexEngineApplication_IcallNames) == sizeof(s_OrvexEngineApplication_IcallFuncs),
              "one function per name");
} // namespace

void ExportOrvexEngineApplication()
{
    RegisterInternalCalls(s_OrvexEngineApplication_IcallNames, s_OrvexEngineApplication_IcallFuncs,
                          sizeof(s_OrvexEngineApplication_IcallFuncs) /
                              sizeof(s_OrvexEngineApplication_IcallFuncs[0]));
}
