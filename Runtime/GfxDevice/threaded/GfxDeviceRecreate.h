#pragma once

// Throwing the whole device away and building a new one while the game runs: every engine
// object gives up its device resources, the device is destroyed, the capability record reset,
// a device made again with the same command-line choices, and every object uploads anew. The
// global shader state (state word, keywords, global textures) survives. Main thread only.

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Object;

struct SavedGlobalTexture
{
    Glintwork::FastPropertyName name;
    int textureInstanceID;
};

// Filled by the first half of a recreation and emptied by the second.
struct SavedGlobalPropertiesInfo
{
    UInt32 stateWord = 0;
    ShaderKeywordSet keywords;
    dynamic_array<SavedGlobalTexture> textures; // kMemDynamicArray
};

// The steps of subsystems above the device (shader system, textures, meshes, renderers, render
// settings). Each slot is filled by its subsystem when it starts; an empty slot is skipped. The
// per-object slots get objects already resolved from their instance IDs.
struct GfxDeviceRecreationHooks
{
    // Shader system: the shared pass context's state word and keywords, its global texture
    // properties in name order (with a texture only), and setting one (null clears it).
    void (*getSharedPassState)(UInt32& stateWord, ShaderKeywordSet& keywords);
    void (*setSharedPassState)(UInt32 stateWord, const ShaderKeywordSet& keywords);
    void (*collectGlobalTextures)(dynamic_array<SavedGlobalTexture>& out);
    void (*setGlobalTexture)(Glintwork::FastPropertyName name, Object* texture);
    void (*shaderPassContextStaticDestroy)();
    void (*shaderPassContextStaticInitialize)();
    // Shader::DeleteAllShaders (lists the shaders), UnloadDefaultGlintworkShader, clearing one
    // listed shader's parsed run-time shader; LoadDefaultGlintworkShader, RecreateAllShaders.
    void (*deleteAllShaders)(std::vector<int>& shaders);
    void (*unloadDefaultShader)();
    void (*clearParsedShader)(Object* shader);
    void (*loadDefaultShader)();
    void (*recreateAllShaders)(const std::vector<int>& shaders);
    void (*releaseAllMaterialsPropertySheets)();
    // ComputeBuffer::UnloadAllFromGfxDevice / ReloadAllToGfxDevice; ComputeShader's run-time data.
    void (*unloadAllComputeBuffers)();
    void (*reloadAllComputeBuffers)();
    void (*destroyComputeShaderData)(Object* computeShader);
    void (*createComputeShaderData)(Object* computeShader);
    // Meshes and renderers.
    void (*unloadSkin)(Object* skinnedMeshRenderer);
    void (*reloadSkin)(Object* skinnedMeshRenderer);
    void (*unloadMesh)(Object* mesh);
    void (*reloadMesh)(Object* mesh);
    void (*releaseAllVertexFormats)();
    // Render loops: SkyboxGenerator's vertex buffers; the current render settings' AwakeFromLoad(0).
    void (*releaseSkyboxVertexBuffers)();
    void (*awakeRenderSettings)();
    // Textures: builtintex::ReinitBuiltinTextures.
    void (*reinitBuiltinTextures)();
};
// Copies the slots; null empties them all.
void SetGfxDeviceRecreationHooks(const GfxDeviceRecreationHooks* hooks);
const GfxDeviceRecreationHooks& GetGfxDeviceRecreationHooks();

void RecreateGfxDevice();
void CleanupAllGfxDeviceResources();
// False when no device could be made; the remaining steps then find none.
bool RecreateAllGfxDeviceResources();
void RecreateSkinnedMeshResources();
void UnloadAllSkins();
void LoadAllSkins();

// The state saved by the last CleanupAllGfxDeviceResources (empty after a recreation).
const SavedGlobalPropertiesInfo& GetSavedGlobalProperties();
