/*
 * Runs the registration function of each built-in class, then lets the loaded modules register
 * theirs. One macro table drives the core part: it is expanded once to declare the functions and
 * once, inside RegisterAllClasses, to call them in table order. Many of these functions are thin
 * forwarders defined here, which call a global function pointer if it is set and otherwise do
 * nothing. A class behind a null pointer is therefore skipped without an error, and its pointer
 * has to be set before the forwarder is called. Some forwarders belong to classes that the table
 * does not list, so the table's expansion does not call them.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/Modules/ModuleManager.h"

// The core classes in table order. Each RegisterClass_ function comes with its class (a stand-in
// row of ClassRegistrationStandIns.cpp until the class's subsystem is built).
#define ORVEX_CORE_CLASSES(X)                                                                                \
    X(GameObject)                                                                                            \
    X(Component) X(LevelGameManager) X(Transform) X(RectTransform) X(TimeManager) X(GlobalGameManager)       \
        X(Behaviour) X(GameManager) X(InputManager) X(EditorExtension) X(Camera) X(Material) X(Mesh)         \
            X(MeshRenderer) X(MeshFilter) X(Renderer) X(Texture) X(Texture2D) X(OcclusionPortal) X(Skybox)   \
                X(QualitySettings) X(Shader) X(TextAsset) X(ComputeShader) X(TagManager) X(RenderTexture)    \
                    X(Cubemap) X(GUILayer) X(ScriptMapper) X(TrailRenderer) X(DelayedCallManager) X(Light)   \
                        X(CGProgram) X(ShaderVariantCollection) X(LightProbesLegacy) X(ResourceManager)      \
                            X(Texture3D) X(Projector) X(LineRenderer) X(Flare) X(Halo) X(LensFlare)          \
                                X(FlareLayer) X(HaloLayer) X(HaloManager) X(PreloadData) X(LightmapSettings) \
                                    X(RenderSettings) X(NamedObject) X(GUITexture) X(GUIElement)             \
                                        X(SkinnedMeshRenderer) X(BuildSettings) X(AssetBundle)               \
                                            X(AssetBundleManifest) X(OcclusionArea) X(GraphicsSettings)      \
                                                X(PlayerSettings) X(SubstanceArchive) X(ProceduralMaterial)  \
                                                    X(ProceduralTexture) X(LODGroup) X(LightProbeGroup) X(   \
                                                        WindZone) X(ReflectionProbe) X(SpeedTreeWindAsset)   \
                                                        X(BillboardAsset) X(BillboardRenderer) X(MonoScript) \
                                                            X(MonoManager) X(VudiDoverezor) X(NetworkView)   \
                                                                X(NetworkManager) X(MasterServerInterface)   \
                                                                    X(SpriteRenderer) X(Sprite)              \
                                                                        X(SparseTexture) X(LightProbes)

// The semicolon is part of the macro because the table puts only spaces between its entries.
// X(Camera) becomes "void RegisterClass_Camera();" here and "RegisterClass_Camera();" with the
// macro below.
#define ORVEX_DECLARE_CLASS_REGISTRAR(Name) void RegisterClass_##Name();
#define ORVEX_CALL_CLASS_REGISTRAR(Name) RegisterClass_##Name();

// Declares a function for every table entry, including those with no body here, such as GameObject
// and Transform. A new entry needs exactly one definition taking no arguments; without it the call
// in RegisterAllClasses leaves an unresolved symbol at link time.
ORVEX_CORE_CLASSES(ORVEX_DECLARE_CLASS_REGISTRAR)

void RegisterClass_MonoManager()
{
    // The pointer is read at the moment of the call, so setting it later has no effect until the
    // forwarder runs again. The test is needed because calling through a null function pointer is
    // undefined behaviour; the same pattern repeats in the forwarders below.
    if (g_RegisterClassMonoManager != nullptr)
        g_RegisterClassMonoManager();
}

void RegisterClass_NetworkView()
{
    if (g_RegisterClassNetworkView != nullptr)
        g_RegisterClassNetworkView();
}

void RegisterClass_NetworkManager()
{
    if (g_RegisterClassNetworkManager != nullptr)
        g_RegisterClassNetworkManager();
}

// Each networking class has its own pointer, so NetworkView, NetworkManager and
// MasterServerInterface can be present or absent independently of each other.
void RegisterClass_MasterServerInterface()
{
    if (g_RegisterClassMasterServerInterface != nullptr)
        g_RegisterClassMasterServerInterface();
}

void RegisterClass_Light()
{
    if (g_RegisterClassLight != nullptr)
        g_RegisterClassLight();
}

void RegisterClass_Skybox()
{
    if (g_RegisterClassSkybox != nullptr)
        g_RegisterClassSkybox();
}

void RegisterClass_RenderSettings()
{
    if (g_RegisterClassRenderSettings != nullptr)
        g_RegisterClassRenderSettings();
}

// Called by the physics module's registration.
void RegisterClass_PhysicsManager();
// Declared by hand because neither physics class is in the core table, whose expansion supplies
// the declarations for the others.
void RegisterClass_PhysicMaterial();

void RegisterClass_PhysicsManager()
{
    if (g_RegisterClassPhysicsManager != nullptr)
        g_RegisterClassPhysicsManager();
}

void RegisterClass_PhysicMaterial()
{
    if (g_RegisterClassPhysicMaterial != nullptr)
        g_RegisterClassPhysicMaterial();
}

void RegisterClass_Mesh()
{
    if (g_RegisterClassMesh != nullptr)
        g_RegisterClassMesh();
}

void RegisterClass_SparseTexture()
{
    if (g_RegisterClassSparseTexture != nullptr)
        g_RegisterClassSparseTexture();
}

void RegisterClass_BillboardAsset()
{
    if (g_RegisterClassBillboardAsset != nullptr)
        g_RegisterClassBillboardAsset();
}

void RegisterClass_BillboardRenderer()
{
    if (g_RegisterClassBillboardRenderer != nullptr)
        g_RegisterClassBillboardRenderer();
}

void RegisterClass_LightProbes()
{
    if (g_RegisterClassLightProbes != nullptr)
        g_RegisterClassLightProbes();
}

// LightProbes and LightProbesLegacy are separate table entries with separate pointers. Setting one
// does not register the other, and they run at different points: the legacy one mid-table,
// LightProbes as the last entry.
void RegisterClass_LightProbesLegacy()
{
    if (g_RegisterClassLightProbesLegacy != nullptr)
        g_RegisterClassLightProbesLegacy();
}

void RegisterClass_LightProbeGroup()
{
    if (g_RegisterClassLightProbeGroup != nullptr)
        g_RegisterClassLightProbeGroup();
}

void RegisterClass_LightmapSettings()
{
    if (g_RegisterClassLightmapSettings != nullptr)
        g_RegisterClassLightmapSettings();
}

void RegisterClass_ReflectionProbe()
{
    if (g_RegisterClassReflectionProbe != nullptr)
        g_RegisterClassReflectionProbe();
}

void RegisterClass_OcclusionPortal()
{
    if (g_RegisterClassOcclusionPortal != nullptr)
        g_RegisterClassOcclusionPortal();
}

void RegisterClass_OcclusionArea()
{
    if (g_RegisterClassOcclusionArea != nullptr)
        g_RegisterClassOcclusionArea();
}

void RegisterClass_Flare()
{
    if (g_RegisterClassFlare != nullptr)
        g_RegisterClassFlare();
}

void RegisterClass_Halo()
{
    if (g_RegisterClassHalo != nullptr)
        g_RegisterClassHalo();
}

void RegisterClass_LensFlare()
{
    if (g_RegisterClassLensFlare != nullptr)
        g_RegisterClassLensFlare();
}

void RegisterClass_FlareLayer()
{
    if (g_RegisterClassFlareLayer != nullptr)
        g_RegisterClassFlareLayer();
}

void RegisterClass_HaloLayer()
{
    if (g_RegisterClassHaloLayer != nullptr)
        g_RegisterClassHaloLayer();
}

void RegisterClass_HaloManager()
{
    if (g_RegisterClassHaloManager != nullptr)
        g_RegisterClassHaloManager();
}

void RegisterClass_Projector()
{
    if (g_RegisterClassProjector != nullptr)
        g_RegisterClassProjector();
}

// Terrain is not a core table entry, so the loop-like expansion in RegisterAllClasses never names
// it; it registers only when something else calls this function. The same holds for Tree and
// NavMeshData below.
void RegisterClass_Terrain()
{
    if (g_RegisterClassTerrain != nullptr)
        g_RegisterClassTerrain();
}

void RegisterClass_Tree()
{
    if (g_RegisterClassTree != nullptr)
        g_RegisterClassTree();
}

void RegisterClass_WindZone()
{
    if (g_RegisterClassWindZone != nullptr)
        g_RegisterClassWindZone();
}

void RegisterClass_SpeedTreeWindAsset()
{
    if (g_RegisterClassSpeedTreeWindAsset != nullptr)
        g_RegisterClassSpeedTreeWindAsset();
}

void RegisterClass_NavMeshData()
{
    if (g_RegisterClassNavMeshData != nullptr)
        g_RegisterClassNavMeshData();
}

void RegisterClass_LODGroup()
{
    if (g_RegisterClassLODGroup != nullptr)
        g_RegisterClassLODGroup();
}

void RegisterClass_LineRenderer()
{
    if (g_RegisterClassLineRenderer != nullptr)
        g_RegisterClassLineRenderer();
}

void RegisterClass_TrailRenderer()
{
    if (g_RegisterClassTrailRenderer != nullptr)
        g_RegisterClassTrailRenderer();
}

// Called by the particle module's class registration.
void RegisterClass_ParticleSystem();
void RegisterClass_ParticleSystem()
{
    if (g_RegisterClassParticleSystem != nullptr)
        g_RegisterClassParticleSystem();
}

void RegisterClass_ParticleSystemRenderer();
void RegisterClass_ParticleSystemRenderer()
{
    if (g_RegisterClassParticleSystemRenderer != nullptr)
        g_RegisterClassParticleSystemRenderer();
}

// Called by the occlusion module's class registration.
void RegisterClass_SceneSettings();
// OcclusionPortal and OcclusionArea are core entries, but SceneSettings is not. Adding it to the
// table as well would run its registrar a second time when the module calls it.
void RegisterClass_SceneSettings()
{
    if (g_RegisterClassSceneSettings != nullptr)
        g_RegisterClassSceneSettings();
}

// Called by the text-rendering module's class registration.
void RegisterClass_Font();
void RegisterClass_Font()
{
    if (g_RegisterClassFont != nullptr)
        g_RegisterClassFont();
}

void RegisterClass_GUIElement()
{
    if (g_RegisterClassGUIElement != nullptr)
        g_RegisterClassGUIElement();
}

void RegisterClass_GUILayer()
{
    if (g_RegisterClassGUILayer != nullptr)
        g_RegisterClassGUILayer();
}

void RegisterClass_GUITexture()
{
    if (g_RegisterClassGUITexture != nullptr)
        g_RegisterClassGUITexture();
}

// GUIText stays out of the core table although GUIElement, GUILayer and GUITexture are in it,
// hence the separate declaration. TextMesh below is handled the same way.
void RegisterClass_GUIText();
void RegisterClass_GUIText()
{
    if (g_RegisterClassGUIText != nullptr)
        g_RegisterClassGUIText();
}

void RegisterClass_TextMesh();
void RegisterClass_TextMesh()
{
    if (g_RegisterClassTextMesh != nullptr)
        g_RegisterClassTextMesh();
}

void RegisterClass_Camera()
{
    if (g_RegisterClassCamera != nullptr)
        g_RegisterClassCamera();
}

void RegisterClass_GraphicsSettings()
{
    if (g_RegisterClassGraphicsSettings != nullptr)
        g_RegisterClassGraphicsSettings();
}

void RegisterClass_QualitySettings()
{
    if (g_RegisterClassQualitySettings != nullptr)
        g_RegisterClassQualitySettings();
}

void RegisterClass_ComputeShader()
{
    if (g_RegisterClassComputeShader != nullptr)
        g_RegisterClassComputeShader();
}

void RegisterClass_Shader()
{
    if (g_RegisterClassShader != nullptr)
        g_RegisterClassShader();
}

void RegisterClass_Material()
{
    if (g_RegisterClassMaterial != nullptr)
        g_RegisterClassMaterial();
}

// ProceduralMaterial, SubstanceArchive and ProceduralTexture are tested one by one, so code that
// supplies this group has to set all three pointers; a missing one drops just that class.
void RegisterClass_ProceduralMaterial()
{
    if (g_RegisterClassProceduralMaterial != nullptr)
        g_RegisterClassProceduralMaterial();
}

void RegisterClass_SubstanceArchive()
{
    if (g_RegisterClassSubstanceArchive != nullptr)
        g_RegisterClassSubstanceArchive();
}

void RegisterClass_ProceduralTexture()
{
    if (g_RegisterClassProceduralTexture != nullptr)
        g_RegisterClassProceduralTexture();
}

void RegisterClass_CGProgram()
{
    if (g_RegisterClassCGProgram != nullptr)
        g_RegisterClassCGProgram();
}

void RegisterClass_ScriptMapper()
{
    if (g_RegisterClassScriptMapper != nullptr)
        g_RegisterClassScriptMapper();
}

void RegisterClass_ShaderVariantCollection()
{
    if (g_RegisterClassShaderVariantCollection != nullptr)
        g_RegisterClassShaderVariantCollection();
}

void RegisterClass_TimeManager()
{
    if (g_RegisterClassTimeManager != nullptr)
        g_RegisterClassTimeManager();
}

void RegisterClass_BuildSettings()
{
    if (g_RegisterClassBuildSettings != nullptr)
        g_RegisterClassBuildSettings();
}

void RegisterClass_AssetBundle()
{
    if (g_RegisterClassAssetBundle != nullptr)
        g_RegisterClassAssetBundle();
}

void RegisterClass_AssetBundleManifest()
{
    if (g_RegisterClassAssetBundleManifest != nullptr)
        g_RegisterClassAssetBundleManifest();
}

void RegisterClass_PlayerSettings()
{
    if (g_RegisterClassPlayerSettings != nullptr)
        g_RegisterClassPlayerSettings();
}

void RegisterClass_MonoScript()
{
    if (g_RegisterClassMonoScript != nullptr)
        g_RegisterClassMonoScript();
}

// The class ID list gives this class the same value as kScriptComponentClassID, 114, so both names
// refer to one registry row. MonoScript is a different class with ID 115.
void RegisterClass_VudiDoverezor()
{
    if (g_RegisterClassVudiDoverezor != nullptr)
        g_RegisterClassVudiDoverezor();
}

// Has to finish before Object::InitializeAllClasses, which runs the callbacks recorded per class
// ID; a class recorded afterwards would miss that pass. Nothing here remembers an earlier run, so
// a second call invokes every registrar again.
void RegisterAllClasses()
{
    // Expands to one plain call per entry, starting with GameObject and ending with LightProbes.
    // The order is not from general to specific: MeshRenderer is called before Renderer, for
    // example, so a registrar must not rely on a later entry having run already.
    ORVEX_CORE_CLASSES(ORVEX_CALL_CLASS_REGISTRAR)

    ModuleManager& modules = ModuleManager::Get();
    // Comes before the Invoke below so that registration callbacks added while loading are already
    // in the list when it is walked.
    modules.Load();
    // A local that lasts only until this function returns, so a module callback must not keep a
    // pointer or reference to it.
    ClassRegistrationContext context;
    // Runs after the whole core table, so module registrars can count on the core registrars
    // having been called, though a core class whose pointer was null is still absent.
    modules.m_ModuleRegisterClasses.Invoke(context);
}
