#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
const int kClassMesh = 43;
const int kClassShader = 48;
const int kClassComputeShader = 72;
const int kClassSkinnedMeshRenderer = 137;

GfxDeviceRecreationHooks s_Hooks = {};
SavedGlobalPropertiesInfo s_SavedGlobalProperties;
std::vector<int> s_Shaders; // listed by the cleanup half, rebuilt by the second

Object* ResolveObject(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr ? object : ReadObjectFromPersistentManager(instanceID);
}

// Calls step on every live object of the class and its subclasses; without a step, nothing.
void ForAllDerived(int classID, void (*step)(Object*))
{
    if (step == nullptr)
        return;
    std::vector<int> ids;
    Object::FindAllDerivedObjects(classID, &ids);
    for (int id : ids)
        if (Object* object = ResolveObject(id))
            step(object);
}

template <class F, class... Args> void Call(F* slot, Args&&... args)
{
    if (slot != nullptr)
        slot(args...);
}
} // namespace

void SetGfxDeviceRecreationHooks(const GfxDeviceRecreationHooks* hooks)
{
    s_Hooks = hooks != nullptr ? *hooks : GfxDeviceRecreationHooks();
}

const GfxDeviceRecreationHooks& GetGfxDeviceRecreationHooks()
{
    return s_Hooks;
}

const SavedGlobalPropertiesInfo& GetSavedGlobalProperties()
{
    return s_SavedGlobalProperties;
}

void UnloadAllSkins()
{
    ForAllDerived(kClassSkinnedMeshRenderer, s_Hooks.unloadSkin);
}

void LoadAllSkins()
{
    ForAllDerived(kClassSkinnedMeshRenderer, s_Hooks.reloadSkin);
}

void RecreateSkinnedMeshResources()
{
    UnloadAllSkins();
    LoadAllSkins();
}

void CleanupAllGfxDeviceResources()
{
    const GfxDeviceServiceHooks& services = GetGfxDeviceServiceHooks();
    SavedGlobalPropertiesInfo& saved = s_SavedGlobalProperties;
    saved.stateWord = 0;
    saved.keywords = ShaderKeywordSet();
    Call(s_Hooks.getSharedPassState, saved.stateWord, saved.keywords);
    saved.textures.clear();
    Call(s_Hooks.collectGlobalTextures, saved.textures);

    Call(services.releaseAllRenderTextures);
    Call(s_Hooks.unloadAllComputeBuffers);
    ForAllDerived(kClassComputeShader, s_Hooks.destroyComputeShaderData);
    UnloadAllSkins();

    s_Shaders.clear();
    Call(s_Hooks.deleteAllShaders, s_Shaders);
    Call(s_Hooks.unloadDefaultShader);
    if (s_Hooks.clearParsedShader != nullptr)
        for (int id : s_Shaders)
            if (Object* shader = ResolveObject(id))
                s_Hooks.clearParsedShader(shader);

    if (IAudio* audio = GetIAudio())
        audio->SuspendVideoTextures();
    Call(services.reloadAllTextures, true, false, true, false);
    ForAllDerived(kClassMesh, s_Hooks.unloadMesh);
    Call(s_Hooks.releaseAllVertexFormats);
    Call(s_Hooks.releaseSkyboxVertexBuffers);
    Call(s_Hooks.releaseAllMaterialsPropertySheets);
    if (ITerrainManager* terrain = GetITerrainManager())
        terrain->UnloadTerrainsFromGfxDevice();
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Invoke();

    if (IsGfxDevice())
    {
        GetGfxDevice().FinishRendering();
        DestroyGfxDevice();
    }
    Call(s_Hooks.shaderPassContextStaticDestroy);
}

bool RecreateAllGfxDeviceResources()
{
    const GfxDeviceServiceHooks& services = GetGfxDeviceServiceHooks();
    gGraphicsCaps = GraphicsCaps();
    const bool created = InitializeGfxDevice();

    SavedGlobalPropertiesInfo& saved = s_SavedGlobalProperties;
    Call(s_Hooks.shaderPassContextStaticInitialize);
    Call(s_Hooks.setSharedPassState, saved.stateWord, saved.keywords);
    if (s_Hooks.setGlobalTexture != nullptr)
        for (const SavedGlobalTexture& texture : saved.textures)
            s_Hooks.setGlobalTexture(texture.name, ResolveObject(texture.textureInstanceID));
    saved.textures.clear();

    ForAllDerived(kClassMesh, s_Hooks.reloadMesh);
    Call(services.reloadAllTextures, false, true, false, false);
    if (IAudio* audio = GetIAudio())
        audio->ResumeVideoTextures();
    Call(s_Hooks.loadDefaultShader);
    Call(s_Hooks.recreateAllShaders, s_Shaders);
    s_Shaders.clear();
    LoadAllSkins();
    ForAllDerived(kClassComputeShader, s_Hooks.createComputeShaderData);
    Call(s_Hooks.reloadAllComputeBuffers);
    if (ITerrainManager* terrain = GetITerrainManager())
        terrain->ReloadTerrainsToGfxDevice();
    Call(s_Hooks.reinitBuiltinTextures);
    Call(s_Hooks.awakeRenderSettings);
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Invoke();
    return created;
}

void RecreateGfxDevice()
{
    CleanupAllGfxDeviceResources();
    RecreateAllGfxDeviceResources();
}
