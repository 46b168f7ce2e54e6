/*
 * Tears down the graphics device and builds a new one in two halves that share two statics.
 * CleanupAllGfxDeviceResources saves the global shader state and the list of shaders, lets each
 * subsystem give up its resources through its hook, and only then destroys the device.
 * RecreateAllGfxDeviceResources makes a device, puts the saved state back and has the subsystems
 * upload again. The halves must run in that order, because the second consumes what the first
 * saved.
 */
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

GfxDeviceRecreationHooks s_RecreationHooks = {};
SavedGlobalPropertiesInfo s_SavedGlobalProperties;
std::vector<int> s_Shaders; // listed by the cleanup half, rebuilt by the second

// An object that is not in memory is read back through the persistent manager, so the result can
// still be null and callers test it.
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
    // The IDs are gathered before the first step runs, and each is resolved just before its use,
    // so an object that went away in between is skipped.
    std::vector<int> ids;
    Object::FindAllDerivedObjects(classID, &ids);
    for (int id : ids)
        if (Object* object = ResolveObject(id))
            step(object);
}

// The arguments reach the slot as lvalues, so a slot with reference parameters can fill the
// caller's variables, as getSharedPassState does.
template <class F, class... Args> void Call(F* slot, Args&&... args)
{
    if (slot != nullptr)
        slot(args...);
}
} // namespace

void SetGfxDeviceRecreationHooks(const GfxDeviceRecreationHooks* hooks)
{
    s_RecreationHooks = hooks != nullptr ? *hooks : GfxDeviceRecreationHooks();
}

const GfxDeviceRecreationHooks& GetGfxDeviceRecreationHooks()
{
    return s_RecreationHooks;
}

const SavedGlobalPropertiesInfo& GetSavedGlobalProperties()
{
    return s_SavedGlobalProperties;
}

void UnloadAllSkins()
{
    ForAllDerived(kClassSkinnedMeshRenderer, s_RecreationHooks.unloadSkin);
}

void LoadAllSkins()
{
    ForAllDerived(kClassSkinnedMeshRenderer, s_RecreationHooks.reloadSkin);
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
    // Defaults go in first: with an empty slot, the second half then restores a cleared state and
    // not values from an earlier recreation.
    saved.stateWord = 0;
    saved.keywords = ShaderKeywordSet();
    Call(s_RecreationHooks.getSharedPassState, saved.stateWord, saved.keywords);
    saved.textures.clear();
    Call(s_RecreationHooks.collectGlobalTextures, saved.textures);

    Call(services.releaseAllRenderTextures);
    Call(s_RecreationHooks.unloadAllComputeBuffers);
    ForAllDerived(kClassComputeShader, s_RecreationHooks.destroyComputeShaderData);
    UnloadAllSkins();

    s_Shaders.clear();
    Call(s_RecreationHooks.deleteAllShaders, s_Shaders);
    Call(s_RecreationHooks.unloadDefaultShader);
    if (s_RecreationHooks.clearParsedShader != nullptr)
        for (int id : s_Shaders)
            if (Object* shader = ResolveObject(id))
                s_RecreationHooks.clearParsedShader(shader);

    if (IAudio* audio = GetIAudio())
        audio->SuspendVideoTextures();
    Call(services.reloadAllTextures, true, false, true, false);
    ForAllDerived(kClassMesh, s_RecreationHooks.unloadMesh);
    Call(s_RecreationHooks.releaseAllVertexFormats);
    Call(s_RecreationHooks.releaseSkyboxVertexBuffers);
    Call(s_RecreationHooks.releaseAllMaterialsPropertySheets);
    if (ITerrainManager* terrain = GetITerrainManager())
        terrain->UnloadTerrainsFromGfxDevice();
    // The callbacks run while the device still exists, so listeners can release what they hold on
    // it.
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Invoke();

    if (IsGfxDevice())
    {
        GetGfxDevice().FinishRendering();
        DestroyGfxDevice();
    }
    Call(s_RecreationHooks.shaderPassContextStaticDestroy);
}

bool RecreateAllGfxDeviceResources()
{
    const GfxDeviceServiceHooks& services = GetGfxDeviceServiceHooks();
    // Must come before InitializeGfxDevice, which completes this record for the new device; a
    // later reset would wipe its values.
    gGraphicsCaps = GraphicsCaps();
    const bool created = InitializeGfxDevice();

    SavedGlobalPropertiesInfo& saved = s_SavedGlobalProperties;
    Call(s_RecreationHooks.shaderPassContextStaticInitialize);
    Call(s_RecreationHooks.setSharedPassState, saved.stateWord, saved.keywords);
    // Textures were saved by instance ID, so each is looked up anew, and one that can't be found
    // is set as null.
    if (s_RecreationHooks.setGlobalTexture != nullptr)
        for (const SavedGlobalTexture& texture : saved.textures)
            s_RecreationHooks.setGlobalTexture(texture.name, ResolveObject(texture.textureInstanceID));
    saved.textures.clear();

    ForAllDerived(kClassMesh, s_RecreationHooks.reloadMesh);
    Call(services.reloadAllTextures, false, true, false, false);
    if (IAudio* audio = GetIAudio())
        audio->ResumeVideoTextures();
    Call(s_RecreationHooks.loadDefaultShader);
    Call(s_RecreationHooks.recreateAllShaders, s_Shaders);
    // The list belongs to one recreation; a second call without a cleanup before it passes an
    // empty list.
    s_Shaders.clear();
    LoadAllSkins();
    ForAllDerived(kClassComputeShader, s_RecreationHooks.createComputeShaderData);
    Call(s_RecreationHooks.reloadAllComputeBuffers);
    if (ITerrainManager* terrain = GetITerrainManager())
        terrain->ReloadTerrainsToGfxDevice();
    Call(s_RecreationHooks.reinitBuiltinTextures);
    Call(s_RecreationHooks.awakeRenderSettings);
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Invoke();
    return created;
}

void RecreateGfxDevice()
{
    CleanupAllGfxDeviceResources();
    RecreateAllGfxDeviceResources();
}
