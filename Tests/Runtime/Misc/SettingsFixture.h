#pragma once

// The registry with the build and player settings registered, as the engine start leaves it.
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

class SettingsFixture : public RegisteredClassesTest
{
  protected:
    void RecordExtraClasses() override
    {
        g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
        g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    }
    template <class T> static T* Make() { return static_cast<T*>(ProduceNew(T::GetClassIDStatic())); }
    // A build settings object in slot 10 listing the scenes, woken as after loading.
    BuildSettings* InstallBuildSettings(const std::vector<std::string>& scenes)
    {
        BuildSettings* settings = Make<BuildSettings>();
        settings->levels = scenes;
        settings->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
        return settings;
    }
};
