#pragma once

// The class IDs of built-in classes that code outside each class's own files looks for (stored
// data, component queries, unloading rules). One list, so that no two files spell one differently.
enum
{
    kGameObjectClassID = 1,
    kComponentClassID = 2,
    kTransformClassID = 4,
    kBehaviourClassID = 8,
    kCameraClassID = 20,
    kMaterialClassID = 21,
    kMeshRendererClassID = 23,
    kRendererClassID = 25,
    kMeshFilterClassID = 33,
    kMeshClassID = 43,
    kColliderClassID = 56,
    kMeshColliderClassID = 64,
    kBoxColliderClassID = 65,
    kMeshParticleEmitterClassID = 87,
    kAnimatorClassID = 95,
    kScriptComponentClassID = 114,
    kVudiDoverezorClassID = kScriptComponentClassID,
    kMonoScriptClassID = 115,
    kCapsuleColliderClassID = 136,
    kSkinnedMeshRendererClassID = 137,
    kAssetBundleClassID = 142,
    kLightmapSettingsClassID = 157,
    kProceduralTextureClassID = 186,
    kSpriteRendererClassID = 212,
    kSpriteClassID = 213,
    kTerrainClassID = 218,
    kRectTransformClassID = 224,
};
