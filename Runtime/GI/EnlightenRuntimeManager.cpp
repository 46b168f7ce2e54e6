#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightProbesLegacy.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/SceneUnloading.h"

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
void RegisterClass_LightmapSettingsReal()
{
    RegisterInitializeClassCallback(LightmapSettings::GetClassIDStatic(), LightmapSettings::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterClass_ReflectionProbeReal()
{
    RegisterInitializeClassCallback(ReflectionProbe::GetClassIDStatic(), ReflectionProbe::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

// Additive scene loads merge lightmaps through these.
int GetLightmapCountOf(Object& settings)
{
    LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(&settings);
    return lightmaps != nullptr ? (int)lightmaps->GetLightmaps().size() : 0;
}

int GetLightmapsModeOf(Object& settings)
{
    LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(&settings);
    return lightmaps != nullptr ? lightmaps->m_LightmapsModeLegacy : 0;
}

void AppendLightmapsOf(Object& current, Object& loaded)
{
    LightmapSettings* to = dynamic_cast<LightmapSettings*>(&current);
    LightmapSettings* from = dynamic_cast<LightmapSettings*>(&loaded);
    if (to != nullptr && from != nullptr && to != from)
        to->AppendLightmaps(from->GetLightmaps());
}

int GetRendererLightmapIndex(Object& object, int type)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&object);
    return renderer != nullptr ? renderer->GetLightmapIndexRef(type == 0 ? kStaticLightmap : kDynamicLightmap) : 255;
}

void SetRendererLightmapIndex(Object& object, int type, int index)
{
    if (Renderer* renderer = dynamic_cast<Renderer*>(&object))
        renderer->GetLightmapIndexRef(type == 0 ? kStaticLightmap : kDynamicLightmap) = (UInt16)index;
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
    g_RegisterClassLightmapSettings = RegisterClass_LightmapSettingsReal;
    g_RegisterClassReflectionProbe = RegisterClass_ReflectionProbeReal;
    InstallReflectionProbes();
    InstallLightProbeSampling();
    LevelCompletionHooks& hooks = GetLevelCompletionHooks();
    hooks.getLightmapCount = GetLightmapCountOf;
    hooks.getLightmapsMode = GetLightmapsModeOf;
    hooks.appendLightmaps = AppendLightmapsOf;
    hooks.getLightmapIndex = GetRendererLightmapIndex;
    hooks.setLightmapIndex = SetRendererLightmapIndex;
}
