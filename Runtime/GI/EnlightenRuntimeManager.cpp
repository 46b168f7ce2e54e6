#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightProbesLegacy.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Graphics/LightProbeGroup.h"

#include <new>

EnlightenRuntimeManager* EnlightenRuntimeManager::s_Instance = nullptr;

namespace
{
// The scene drive until the GI scene manager exists: scene loads and clears reach the runtime.
class RuntimeSceneDrive : public GISceneManager
{
  public:
    void Clear() override
    {
        if (EnlightenRuntimeManager::IsAvailable())
            EnlightenRuntimeManager::Get().Clear();
    }
    void SceneLoadedRuntime() override
    {
        if (EnlightenRuntimeManager::IsAvailable())
            EnlightenRuntimeManager::Get().SceneLoadedRuntime();
    }
};

RuntimeSceneDrive s_SceneDrive;
alignas(EnlightenRuntimeManager) unsigned char s_RuntimeStorage[sizeof(EnlightenRuntimeManager)];

void RegisterClass_LightProbesReal()
{
    RegisterInitializeClassCallback(LightProbes::GetClassIDStatic(), LightProbes::RegisterClass,
                                    EnlightenRuntimeManager::InitializeClass, nullptr,
                                    EnlightenRuntimeManager::CleanupClass);
}

void RegisterClass_LightProbesLegacyReal()
{
    RegisterInitializeClassCallback(LightProbesLegacy::GetClassIDStatic(), LightProbesLegacy::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_LightProbeGroupReal()
{
    RegisterInitializeClassCallback(LightProbeGroup::GetClassIDStatic(), LightProbeGroup::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
} // namespace

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_ProbeCoefficients(kMemGI)
    , m_AttachedProbesID(0)
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    Detach();
}

void EnlightenRuntimeManager::Detach()
{
    if (m_AttachedProbesID == 0)
        return;
    if (LightProbes* probes = dynamic_cast<LightProbes*>(Object::IDToPointer(m_AttachedProbesID)))
    {
        if (probes->GetRealtimeCoefficients() == &m_ProbeCoefficients)
            probes->SetRealtimeCoefficients(nullptr);
    }
    m_AttachedProbesID = 0;
}

void EnlightenRuntimeManager::LoadRuntimeData()
{
    LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    if (m_AttachedProbesID != probes->GetInstanceID())
        Detach();
    probes->ApplyFromSceneLoad();
    SphericalHarmonicsL1 zero;
    zero.SetZero();
    m_ProbeCoefficients.resize_initialized(probes->GetNumProbes(), zero);
    probes->SetRealtimeCoefficients(&m_ProbeCoefficients);
    m_AttachedProbesID = probes->GetInstanceID();
}

void EnlightenRuntimeManager::SetRenderingLightProbesCoefficients()
{
    LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    if (m_AttachedProbesID != probes->GetInstanceID())
        Detach();
    probes->SetRealtimeCoefficients(&m_ProbeCoefficients);
    m_AttachedProbesID = probes->GetInstanceID();
}

void EnlightenRuntimeManager::Clear()
{
    Detach();
    m_ProbeCoefficients.clear_dealloc();
}

void EnlightenRuntimeManager::InitializeClass()
{
    if (s_Instance == nullptr)
        s_Instance = new (s_RuntimeStorage) EnlightenRuntimeManager();
    if (!GISceneManager::IsAvailable())
        GISceneManager::Set(&s_SceneDrive);
}

void EnlightenRuntimeManager::CleanupClass()
{
    if (GISceneManager::IsAvailable() && &GISceneManager::Get() == &s_SceneDrive)
        GISceneManager::Set(nullptr);
    if (s_Instance != nullptr)
    {
        s_Instance->~EnlightenRuntimeManager();
        s_Instance = nullptr;
    }
}

void InstallGIClasses()
{
    g_RegisterClassLightProbes = RegisterClass_LightProbesReal;
    g_RegisterClassLightProbesLegacy = RegisterClass_LightProbesLegacyReal;
    g_RegisterClassLightProbeGroup = RegisterClass_LightProbeGroupReal;
}
