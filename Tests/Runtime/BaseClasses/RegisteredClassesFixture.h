#pragma once

// The registry as engine start leaves it before the managers load: every class of the system
// recorded and registered, the derivation matrix built, the manager slots resolved. Errors and
// console lines are captured. Tear-down frees every object left alive and the registry.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// The meshes, cameras, shader, texture, text, GI, physics, 2D physics, particle and audio libraries'
// class registrations (the test executables of the fixture link them).
void InstallMeshClass();
void InstallCameraClass();
void InstallComputeShaderClass();
void InstallShaderClasses();
void InstallSparseTextureClass();
void InstallFontClass();
void InstallGIClasses();
void InstallSkyboxClass();
void InstallPhysicsClasses();
void InstallParticleSystemClasses();
void InstallUIModule();
void InstallPhysics2DModule();
void InstallProceduralMaterialClasses();
void InstallAudioModule();
void InstallTerrainClasses();
void InstallAnimationClipClasses();
void InstallNavigationClasses();
void InstallAnimationModule();
void InstallNetworkClasses();

class RegisteredClassesTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        s_Errors.clear();
        s_Console.clear();
        RegisterLogCallback(CaptureLog, true);
        SetLogEntryHandler(CaptureConsole);
        RecordExtraClasses();
        InstallMeshClass();
        InstallCameraClass();
        InstallComputeShaderClass();
        InstallShaderClasses();
        InstallProceduralMaterialClasses();
        InstallSparseTextureClass();
        InstallFontClass();
        InstallGIClasses();
        InstallSkyboxClass();
        InstallPhysicsClasses();
        InstallParticleSystemClasses();
        InstallUIModule();
        InstallPhysics2DModule();
        InstallAudioModule();
        InstallTerrainClasses();
        InstallAnimationClipClasses();
        InstallNavigationClasses();
        InstallAnimationModule();
        InstallNetworkClasses();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
    }

    void TearDown() override
    {
        // By instance ID: unloading an object may destroy others it owns (a text mesh's mesh).
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        std::vector<int> ids;
        for (Object* object : alive)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                UnloadObject(object);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        SetPersistentManager(nullptr);
        SetLogEntryHandler(nullptr);
        RegisterLogCallback(nullptr, false);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
    }

    // Test-only classes recorded before the system's own.
    virtual void RecordExtraClasses() {}

    static Object* ProduceNew(int classID)
    {
        return Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
    }

    static bool LoggedErrorContaining(const std::string& text)
    {
        for (const std::string& error : s_Errors)
        {
            if (error.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    static inline std::vector<std::string> s_Errors;  // messages of errors and assertions
    static inline std::vector<std::string> s_Console; // plain console lines, as formatted

  private:
    // The loading thread logs too.
    static inline std::mutex s_CaptureMutex;

    static void CaptureLog(const std::string& message, const std::string&, int logType)
    {
        std::lock_guard<std::mutex> lock(s_CaptureMutex);
        if (logType == kLogTypeError || logType == kLogTypeAssert)
            s_Errors.push_back(message);
    }

    // Keeps plain console text out of the test output.
    static bool CaptureConsole(LogType type, const char* format, va_list args)
    {
        if (type != kLogTypePlain)
            return true;
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        std::lock_guard<std::mutex> lock(s_CaptureMutex);
        s_Console.push_back(buffer);
        return false;
    }
};
