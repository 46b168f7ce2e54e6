// The application's internal calls: quitting, cancelling a quit, loading levels, screenshots.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ApplicationHooks.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void Application_CUSTOM_LoadLevel(int index)
{
    if (g_ApplicationHooks.loadLevel != nullptr)
        g_ApplicationHooks.loadLevel(index);
}

int Application_Get_Custom_PropLoadedLevel()
{
    return g_ApplicationHooks.loadedLevel != nullptr ? g_ApplicationHooks.loadedLevel() : -1;
}

void Application_CUSTOM_CaptureScreenshot(MonoString* fileName, int superSize)
{
    if (g_ApplicationHooks.captureScreenshot != nullptr && fileName != nullptr)
        g_ApplicationHooks.captureScreenshot(MonoStringToCpp(fileName).c_str(), superSize);
}

void Application_CUSTOM_QuitIfInputExists()
{
    if (GetInputManagerPtr() != nullptr)
        Application_CUSTOM_Quit();
}

void Application_CUSTOM_CancelQuitIfInputExists()
{
    if (GetInputManagerPtr() != nullptr)
        Application_CUSTOM_CancelQuit();
}
} // namespace

void ExportOrvexEngineApplication()
{
    RegisterInternalCall("OrvexEngine.Application::Quit", (const void*)&Application_CUSTOM_QuitIfInputExists);
    RegisterInternalCall("OrvexEngine.Application::CancelQuit",
                         (const void*)&Application_CUSTOM_CancelQuitIfInputExists);
    RegisterInternalCall("OrvexEngine.Application::LoadLevel", (const void*)&Application_CUSTOM_LoadLevel);
    RegisterInternalCall("OrvexEngine.Application::get_loadedLevel",
                         (const void*)&Application_Get_Custom_PropLoadedLevel);
    RegisterInternalCall("OrvexEngine.Application::CaptureScreenshot",
                         (const void*)&Application_CUSTOM_CaptureScreenshot);
}
