#pragma once

// Records the callbacks of every class of the system: the core classes' RegisterClass_ functions
// in the order of the class table, then (after loading the module manager) the modules'
// class-registration functions in module order. Only callbacks are recorded here; the classes
// themselves are registered by Object::InitializeAllClasses. Engine start, main thread.
void RegisterAllClasses();

// The scripting manager (class 116) belongs to the scripting host, above the object model: the
// host puts its registration function here when the runtime starts. Empty, the class is left out.
inline void (*g_RegisterClassMonoManager)() = nullptr;
// The network manager, with the multiplayer library.
inline void (*g_RegisterClassNetworkManager)() = nullptr;
inline void (*g_RegisterClassNetworkView)() = nullptr;
inline void (*g_RegisterClassMasterServerInterface)() = nullptr;
// The script asset (class 115) and the script component (class 114) likewise.
inline void (*g_RegisterClassMonoScript)() = nullptr;
inline void (*g_RegisterClassVudiDoverezor)() = nullptr;
// The time manager (class 5) belongs to the player runtime, which puts its registration here when
// the engine starts.
inline void (*g_RegisterClassTimeManager)() = nullptr;
// The build settings (class 141) and the player settings (class 129) likewise.
inline void (*g_RegisterClassBuildSettings)() = nullptr;
inline void (*g_RegisterClassPlayerSettings)() = nullptr;
// The asset bundle (class 142) likewise.
inline void (*g_RegisterClassAssetBundle)() = nullptr;
// The asset bundle manifest (class 290) likewise.
inline void (*g_RegisterClassAssetBundleManifest)() = nullptr;
// The texture base (class 27) belongs to the texture layer, which puts its real registration here
// when the engine starts, so that it and not its stand-in row holds the class; empty, the row
// serves (for the stand-ins derived from it too).
inline void (*g_RegisterClassTexture)() = nullptr;
// The 2D texture (class 28) belongs to the texture layer, above the object model, which puts its
// registration here when the engine starts. Empty, the class's stand-in is registered instead.
inline void (*g_RegisterClassTexture2D)() = nullptr;
// The render texture (class 84) likewise.
inline void (*g_RegisterClassRenderTexture)() = nullptr;
// The cube map (class 89) and the 3D texture (class 117) likewise.
inline void (*g_RegisterClassCubemap)() = nullptr;
inline void (*g_RegisterClassTexture3D)() = nullptr;
// The sparse texture (class 171) likewise; empty, the class is left out.
inline void (*g_RegisterClassSparseTexture)() = nullptr;
// The light (class 108) and the render settings (class 104) belong to the cameras library, which
// puts their registrations here likewise; empty, the classes are left out.
inline void (*g_RegisterClassLight)() = nullptr;
inline void (*g_RegisterClassRenderSettings)() = nullptr;
// The skybox (class 45) belongs to the render loops' library, which puts its registration here
// likewise; empty, the class is left out.
inline void (*g_RegisterClassSkybox)() = nullptr;
// The physics manager (class 55) and the physic material (class 134) belong to the physics library,
// which puts their registrations here likewise (the physics module still calls them); empty, the
// classes are left out.
inline void (*g_RegisterClassPhysicsManager)() = nullptr;
inline void (*g_RegisterClassPhysicMaterial)() = nullptr;
// The collider (56) and the joint (57) likewise, their stand-ins serving when empty; the rigid body
// (54), the box (65), sphere (135), capsule (136) and mesh (64) colliders, the fixed (138) and
// spring (145) joints and the wheel collider (146) are left out when empty.
inline void (*g_RegisterClassRigidbody)() = nullptr;
inline void (*g_RegisterClassCollider)() = nullptr;
inline void (*g_RegisterClassJoint)() = nullptr;
inline void (*g_RegisterClassBoxCollider)() = nullptr;
inline void (*g_RegisterClassCapsuleCollider)() = nullptr;
inline void (*g_RegisterClassFixedJoint)() = nullptr;
inline void (*g_RegisterClassSphereCollider)() = nullptr;
inline void (*g_RegisterClassMeshCollider)() = nullptr;
inline void (*g_RegisterClassSpringJoint)() = nullptr;
inline void (*g_RegisterClassWheelCollider)() = nullptr;
// The character controller (143), the hinge (59), character (144) and configurable (153) joints and
// the constant force (75) likewise.
inline void (*g_RegisterClassCharacterController)() = nullptr;
inline void (*g_RegisterClassHingeJoint)() = nullptr;
inline void (*g_RegisterClassConstantForce)() = nullptr;
inline void (*g_RegisterClassCharacterJoint)() = nullptr;
inline void (*g_RegisterClassConfigurableJoint)() = nullptr;
// The cloth (183) likewise.
inline void (*g_RegisterClassCloth)() = nullptr;
// The tree wind asset (class 228) belongs to the terrain library, which puts its registration here
// likewise; empty, the class is left out.
inline void (*g_RegisterClassSpeedTreeWindAsset)() = nullptr;
// The wind zone (class 182) likewise.
inline void (*g_RegisterClassWindZone)() = nullptr;
// The terrain data (class 156) likewise; its stand-in serves when empty.
inline void (*g_RegisterClassTerrainData)() = nullptr;
// The terrain component (class 218) likewise; empty, the class is left out.
inline void (*g_RegisterClassTerrain)() = nullptr;
// The tree component (class 193) likewise; empty, the class is left out.
inline void (*g_RegisterClassTree)() = nullptr;
// The navigation mesh asset (class 238) belongs to the navigation library, which puts its
// registration here likewise (the navigation module still calls it); empty, the class is left out.
inline void (*g_RegisterClassNavMeshData)() = nullptr;
// The mesh (class 43) belongs to the meshes library, which puts its registration here likewise.
inline void (*g_RegisterClassMesh)() = nullptr;
// The font (class 128) belongs to the text-rendering library, which puts its registration here
// likewise; empty, the class is left out.
inline void (*g_RegisterClassFont)() = nullptr;
// The text mesh (class 102) and the GUI text (class 132) likewise.
inline void (*g_RegisterClassTextMesh)() = nullptr;
inline void (*g_RegisterClassGUIText)() = nullptr;
// The screen-space GUI element (133), the GUI layer (92) and the GUI texture (131) likewise.
inline void (*g_RegisterClassGUIElement)() = nullptr;
inline void (*g_RegisterClassGUILayer)() = nullptr;
inline void (*g_RegisterClassGUITexture)() = nullptr;
// The camera (class 20) belongs to the cameras library, which puts its registration here likewise.
inline void (*g_RegisterClassCamera)() = nullptr;
// The graphics settings (class 30) and the quality settings (class 47) likewise.
inline void (*g_RegisterClassGraphicsSettings)() = nullptr;
inline void (*g_RegisterClassQualitySettings)() = nullptr;
// The compute shader (class 72) belongs to the shader library, which puts its registration here
// likewise.
inline void (*g_RegisterClassComputeShader)() = nullptr;
// The renderer base (class 25), the mesh renderer (23) and the mesh filter (33) likewise; empty,
// their stand-ins are registered instead.
inline void (*g_RegisterClassRenderer)() = nullptr;
inline void (*g_RegisterClassMeshRenderer)() = nullptr;
inline void (*g_RegisterClassMeshFilter)() = nullptr;
// The skinned mesh renderer (137) likewise.
inline void (*g_RegisterClassSkinnedMeshRenderer)() = nullptr;
// The billboard asset (226) and the billboard renderer (227) likewise; empty, both are left out.
inline void (*g_RegisterClassBillboardAsset)() = nullptr;
inline void (*g_RegisterClassBillboardRenderer)() = nullptr;
// The sprite (213) and the sprite renderer (212) belong to the sprites' and canvases' library, which
// puts their registrations here when the UI module is installed.
inline void (*g_RegisterClassSprite)() = nullptr;
inline void (*g_RegisterClassSpriteRenderer)() = nullptr;
// The light-probe asset (258), the legacy light-probe asset (197) and the light probe group (220)
// belong to the GI library, which puts their registrations here likewise; empty, they are left out.
inline void (*g_RegisterClassLightProbes)() = nullptr;
inline void (*g_RegisterClassLightProbesLegacy)() = nullptr;
inline void (*g_RegisterClassLightProbeGroup)() = nullptr;
// The lightmap settings (157) belong to the GI library likewise; empty, the class is left out.
inline void (*g_RegisterClassLightmapSettings)() = nullptr;
// The reflection probe (215) likewise.
inline void (*g_RegisterClassReflectionProbe)() = nullptr;
// The LOD group (205) belongs to the camera records library; the meshes library, which links it,
// installs the registration with the renderers'. Empty, the class is left out.
inline void (*g_RegisterClassLODGroup)() = nullptr;
// The occlusion portal (41) and area (192) belong to the cameras' library, which installs them
// with the camera's registration.
inline void (*g_RegisterClassOcclusionPortal)() = nullptr;
inline void (*g_RegisterClassOcclusionArea)() = nullptr;
// The flare classes (121, 123, 124) and the halo classes (122, 125, 127) belong to the cameras'
// library, which installs them with the camera's registration.
inline void (*g_RegisterClassFlare)() = nullptr;
inline void (*g_RegisterClassLensFlare)() = nullptr;
inline void (*g_RegisterClassFlareLayer)() = nullptr;
inline void (*g_RegisterClassHalo)() = nullptr;
inline void (*g_RegisterClassHaloLayer)() = nullptr;
inline void (*g_RegisterClassHaloManager)() = nullptr;
// The projector (119) likewise.
inline void (*g_RegisterClassProjector)() = nullptr;
// The scene settings (29) belong to the occlusion module in the cameras' library, which puts their
// registration here likewise; empty, the class is left out.
inline void (*g_RegisterClassSceneSettings)() = nullptr;
// The line renderer (120) and the trail renderer (96) belong to the meshes library, which puts their
// registrations here with the renderer base's; empty, the classes are left out.
inline void (*g_RegisterClassLineRenderer)() = nullptr;
inline void (*g_RegisterClassTrailRenderer)() = nullptr;
// The particle system (198) and its renderer (199) belong to the particle library, which puts their
// registrations here; empty, the classes are left out.
inline void (*g_RegisterClassParticleSystem)() = nullptr;
inline void (*g_RegisterClassParticleSystemRenderer)() = nullptr;
// The shader (class 48), CGProgram (109), the script mapper (94) and the shader variant collection
// (200) belong to the shader library, which puts their registrations here likewise; empty, the
// classes are left out.
inline void (*g_RegisterClassShader)() = nullptr;
inline void (*g_RegisterClassCGProgram)() = nullptr;
inline void (*g_RegisterClassScriptMapper)() = nullptr;
inline void (*g_RegisterClassShaderVariantCollection)() = nullptr;
// The material (class 21) belongs to the shader library likewise; empty, it is left out.
inline void (*g_RegisterClassMaterial)() = nullptr;
// The substance archive (184), the procedural material (185) and the procedural texture (186)
// belong to the procedural-material library, which puts their registrations here; empty, the
// classes are left out.
inline void (*g_RegisterClassSubstanceArchive)() = nullptr;
inline void (*g_RegisterClassProceduralMaterial)() = nullptr;
inline void (*g_RegisterClassProceduralTexture)() = nullptr;
// The motion (207) and the animation clip (74) belong to the animation clips' library, which puts
// their registrations here when the engine starts; empty, the classes are left out.
inline void (*g_RegisterClassMotion)() = nullptr;
inline void (*g_RegisterClassAnimationClip)() = nullptr;
// The avatar (90) likewise.
inline void (*g_RegisterClassAvatar)() = nullptr;
