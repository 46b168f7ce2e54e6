/*
 * Wraps each test in a working GI environment: SetUp brings up the object classes, then the
 * recording device, then the lightmap settings, and the runtime with its scratch folder last,
 * while TearDown starts from the runtime and works back. The settings object is shared through the
 * manager context as well as the m_Settings pointer, so edits made through Settings() land in the
 * registered object. A derived fixture calls this SetUp before its own steps and this TearDown
 * after them.
 */
#pragma once

// The realtime GI runtime over a recording device: the registered classes with textures, lightmap
// settings in the context, the runtime started (when the process has none), and a temporary
// working folder for GI cache files.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/File.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GI/GIScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

void InstallTexture2DClass();

class GIRuntimeTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Device = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Settings = dynamic_cast<LightmapSettings*>(ProduceNew(LightmapSettings::GetClassIDStatic()));
        ASSERT_NE(nullptr, m_Settings);
        m_Settings->Reset();
        m_Settings->SetGIWorkflowMode(0);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
        // Changes the process's working directory, so relative paths resolve inside the scratch
        // folder until End restores the previous one.
        m_Runtime.Begin("gi-runtime");
    }
    void TearDown() override
    {
        // Clears the GI scene while the settings are still in the context and the device still
        // exists.
        m_Runtime.End();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroyGfxDevice();
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    GISettings& Settings() { return m_Settings->m_GISettings; }
    static EnlightenRuntimeManager& Runtime() { return EnlightenRuntimeManager::Get(); }

    RecordingGfxDevice* m_Device = nullptr;
    LightmapSettings* m_Settings = nullptr;
    GIRuntimeScratch m_Runtime;
};
