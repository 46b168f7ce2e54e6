/*
 * Runs the terrains for the engine: it keeps the active ones in order, draws them for each camera
 * and answers height, lightmap and tree queries about them. InitializeModule_Terrain makes the
 * single installed manager, and AddTerrain and RemoveTerrain then maintain its active list.
 * CullAllTerrains filters that list by layer into the culled list and takes the result through the
 * render steps. CollectTreeRenderers gathers the tree nodes and resets one wind flag per node, and
 * the after-culling callback later passes those flags to TreeRenderer, so the collection has to
 * come before the callback.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Interfaces/ITerrainPhysics.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <limits>

#include <algorithm>
#include <vector>

void RegisterClass_Terrain();
void RegisterClass_Tree();

namespace
{
// The manager whose tree nodes the after-culling callback hands back.
TerrainManager* s_CullingManager = nullptr;
} // namespace

TerrainManager::TerrainManager()
    : m_TreeWindUpdated(kMemTerrain)
{
    // AfterCullingOutputReady is static and receives no manager, so it finds its instance through
    // this pointer; the manager constructed last is the one it uses.
    s_CullingManager = this;
    GlobalCallbacks::Get().afterCullingOutputReady.Register(AfterCullingOutputReady);
}

TerrainManager::~TerrainManager()
{
    GlobalCallbacks::Get().afterCullingOutputReady.Unregister(AfterCullingOutputReady);
    // The pointer is cleared only while it still names this manager, so a newer one that has taken
    // the place keeps it.
    if (s_CullingManager == this)
        s_CullingManager = nullptr;
}

void* TerrainManager::Heightmap_GetPxHeightField(Heightmap& heightmap)
{
    return heightmap.GetPxHeightField();
}

Vector3f TerrainManager::Heightmap_GetSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

bool TerrainManager::GetInterpolatedHeight(const Object* terrainData, const Vector3f& origin,
                                           const Vector3f& worldPosition, float& outHeight)
{
    const TerrainData* data = dynamic_cast<const TerrainData*>(terrainData);
    if (data == nullptr)
        return false;
    Heightmap& heightmap = const_cast<TerrainData*>(data)->GetHeightmap();
    // A size of zero makes the reciprocal infinite, so u or v becomes infinite or NaN and the
    // range test below rejects it.
    const Vector3f size = heightmap.GetSize();
    const float u = (1.0f / size.x) * (worldPosition.x - origin.x);
    const float v = (1.0f / size.z) * (worldPosition.z - origin.z);
    // Written so that a NaN is off the terrain too.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    outHeight = origin.y + heightmap.GetInterpolatedHeight(u, v);
    return true;
}

namespace
{
// All three render steps test this same condition, so a terrain that skipped step 1 is not taken
// into step 2 or 3.
bool DrawsHeightmap(const Terrain& terrain)
{
    return (terrain.m_EditorRenderFlags & Terrain::kRenderHeightmap) && terrain.m_DrawHeightmap;
}

// Null when the neighbour does not resolve or has no renderer; a missing neighbour is therefore
// passed on as null.
TerrainRenderer* NeighborRenderer(const PPtr<Terrain>& neighbor)
{
    Terrain* terrain = neighbor;
    return terrain ? terrain->GetTerrainRendererDontCreate() : nullptr;
}
} // namespace

namespace
{
// Distances are tested in double precision, as the settings' 0.001 is.
bool DrawsTrees(const Terrain& terrain)
{
    // A float holding 0.001 is about 0.00100000005 as a double and so passes this test, where a
    // comparison in float would find the two equal and fail.
    return (terrain.m_EditorRenderFlags & Terrain::kRenderTrees) && terrain.m_DrawTreesAndFoliage &&
           (double)terrain.m_TreeDistance > 0.001;
}

// Shares the foliage switch with the trees but has its own render flag and distance, so either can
// be drawn without the other.
bool DrawsDetails(const Terrain& terrain)
{
    return (terrain.m_EditorRenderFlags & Terrain::kRenderDetails) && terrain.m_DrawTreesAndFoliage &&
           (double)terrain.m_DetailObjectDistance > 0.001;
}
} // namespace

int TerrainManager::GetTreeProbeIndex(Terrain& terrain)
{
    if (!terrain.m_BakeLightProbesForTrees || terrain.GetTerrainData() == nullptr)
        return -1;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    LightProbes* probes = settings ? settings->GetLightProbes() : nullptr;
    if (probes == nullptr)
        return -1;
    const Hash128 hash = settings->GetEnlightenSceneMapping().GetTerrainInstanceHash(terrain.GetInstanceID());
    const std::pair<int, int> set = probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(hash);
    if (set.first == -1)
        return -1;
    // The baked set must hold exactly one probe per tree instance: 500 probes for 499 trees are
    // refused. Clearing the flag below makes later calls return at the first test, so the error is
    // not repeated for every camera.
    if ((size_t)set.second != terrain.GetTerrainData()->GetTreeDatabase().GetInstances().size())
    {
        ErrorStringObject("Inconsistent tree probe data baked for terrain. Tree probes are disabled.", &terrain);
        terrain.m_BakeLightProbesForTrees = false;
        return -1;
    }
    return set.first;
}

void TerrainManager::CullAllTerrains(int cullingMask)
{
    m_CulledTerrains.clear();
    // Each phase finishes for every terrain before the next, so step 2 sees the neighbours' final
    // step-1 state and links name this camera's renderers.
    for (Terrain* terrain : m_ActiveTerrains)
    {
        Orvex::GameObject* owner = terrain->GetGameObjectPtr();
        // The mask has one bit per layer: a terrain on layer 8 needs bit 256. A terrain without a
        // game object has no layer to test and is left out.
        if (owner == nullptr || (static_cast<UInt32>(cullingMask) & (1u << owner->GetLayer())) == 0)
            continue;
        // Listed before the renderer and heightmap checks, because a terrain that draws no
        // heightmap may still draw trees or details. The later loops therefore repeat those
        // checks.
        m_CulledTerrains.push_back(terrain);
        // A move is consumed first, so the flush happens before this camera's renderers are
        // fetched below.
        if (terrain->TakeMovedPosition())
            terrain->Flush();
        terrain->GarbageCollectRenderers();
        terrain->FlushDirty();
        Terrain::PerCameraRenderers* record = terrain->GetRenderer();
        if (record == nullptr)
            continue;
        // Comes before the heightmap check, so the basemap is brought up to date even when the
        // heightmap is not drawn.
        if (TerrainData* data = terrain->GetTerrainData())
            data->GetSplatDatabase().RecalculateBasemapIfDirty();
        if (!DrawsHeightmap(*terrain))
            continue;
        // An equality test, not a bit test: only when the heightmap is the sole thing enabled does
        // the splat distance become unlimited. With any other flag set as well, the terrain's own
        // distance applies.
        const float splatDistance = terrain->m_EditorRenderFlags == Terrain::kRenderHeightmap
                                        ? std::numeric_limits<float>::max()
                                        : terrain->m_SplatMapDistance;
        record->terrainRenderer->RenderStep1(record->camera, terrain->m_HeightmapMaximumLOD,
                                             terrain->m_HeightmapPixelError, splatDistance);
    }
    // Neighbour links are set again for each camera, and only once the first loop has been through
    // every terrain, since a neighbour may come later in the list.
    for (Terrain* terrain : m_CulledTerrains)
    {
        TerrainRenderer* renderer = terrain->GetTerrainRendererDontCreate();
        if (renderer == nullptr || !DrawsHeightmap(*terrain))
            continue;
        renderer->SetNeighbors(NeighborRenderer(terrain->m_LeftNeighbor), NeighborRenderer(terrain->m_TopNeighbor),
                               NeighborRenderer(terrain->m_RightNeighbor),
                               NeighborRenderer(terrain->m_BottomNeighbor));
    }
    for (Terrain* terrain : m_CulledTerrains)
    {
        TerrainRenderer* renderer = terrain->GetTerrainRendererDontCreate();
        if (renderer != nullptr && DrawsHeightmap(*terrain))
            renderer->RenderStep2();
    }
    dynamic_array<Orvex::Material*> materials(kMemTempAlloc);
    for (Terrain* terrain : m_CulledTerrains)
    {
        Terrain::PerCameraRenderers* record = terrain->GetRenderer();
        if (record == nullptr)
            continue;
        const int layer = terrain->GetGameObject().GetLayer();
        if (DrawsHeightmap(*terrain))
        {
            // The array is shared by all terrains in this loop and has to be emptied so that one
            // terrain's materials do not reach the next. Without splat materials, step 3 gets a
            // count of 0 and a null base.
            materials.clear();
            Orvex::Material* base = nullptr;
            if (SplatMaterials* splat = terrain->GetSplatMaterials())
            {
                splat->GetMaterials(materials);
                base = splat->GetSplatBaseMaterial();
            }
            record->terrainRenderer->RenderStep3(record->camera, layer, terrain->m_CastShadows, materials.data(),
                                                 (int)materials.size(), base);
        }
        if (DrawsDetails(*terrain))
            record->detailRenderer->Render(record->camera, terrain->m_DetailObjectDistance, layer,
                                           terrain->m_DetailObjectDensity, terrain->m_CollectDetailPatches);
        if (DrawsTrees(*terrain))
        {
            // The probe index is refreshed before Render, so a set found inconsistent reaches the
            // trees as -1 in this same frame.
            record->treeRenderer->UpdateProbeIndex(GetTreeProbeIndex(*terrain));
            LightManager* lightManager = GetLightManagerPtr();
            // Lights are looked up by the terrain's layer; without a light manager the trees are
            // drawn with an empty list.
            const std::vector<Light*> lights =
                lightManager != nullptr ? lightManager->GetLights(1, layer) : std::vector<Light*>();
            record->treeRenderer->Render(*record->camera, lights, terrain->m_TreeDistance,
                                         terrain->m_TreeBillboardDistance, terrain->m_TreeCrossFadeLength,
                                         terrain->m_TreeMaximumFullLODCount, layer);
        }
    }
}

// Searches all loaded Terrain objects instead of the active list, so terrains that are not
// registered are reset too. Persistent objects are skipped, which keeps assets on disk unaffected.
void TerrainManager::ClearLightmapsOnAllTerrains()
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(Terrain::GetClassIDStatic(), &found);
    // Scale 1, 1 and offset 0, 0: lightmap coordinates pass through unchanged.
    const Vector4f identity(1.0f, 1.0f, 0.0f, 0.0f);
    for (Object* object : found)
    {
        if (object->IsPersistent())
            continue;
        Terrain& terrain = *static_cast<Terrain*>(object);
        terrain.SetLightmapIndex(-1, Terrain::kStaticLightmap);
        terrain.SetLightmapIndex(-1, Terrain::kDynamicLightmap);
        terrain.SetLightmapST(identity, Terrain::kStaticLightmap);
        terrain.SetLightmapST(identity, Terrain::kDynamicLightmap);
    }
}

// Adding a terrain twice keeps its first position, which matters because GetActiveTerrain returns
// the front of the list.
void TerrainManager::AddTerrain(Terrain* terrain)
{
    if (std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain) == m_ActiveTerrains.end())
        m_ActiveTerrains.push_back(terrain);
}

// Removed from both lists, since the culled list outlives CullAllTerrains and would otherwise keep
// a pointer to a terrain that is gone. A terrain in neither list is ignored.
void TerrainManager::RemoveTerrain(Terrain* terrain)
{
    m_ActiveTerrains.remove(terrain);
    m_CulledTerrains.remove(terrain);
}

Terrain* TerrainManager::GetActiveTerrain() const
{
    return m_ActiveTerrains.empty() ? nullptr : m_ActiveTerrains.front();
}

void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const Terrain::PerCameraRenderers& record : terrain->GetRenderers())
            record.terrainRenderer->UnloadFromGfxDevice();
}

// Buffers come back lazily with the next draws.
void TerrainManager::ReloadTerrainsToGfxDevice()
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const Terrain::PerCameraRenderers& record : terrain->GetRenderers())
            record.terrainRenderer->ReloadToGfxDevice();
}

Orvex::Material* TerrainManager::TryGetSplatBaseMaterial(Terrain* terrain)
{
    return terrain->TryGetSplatBaseMaterial();
}

Glintwork::FastPropertyName TerrainManager::GetSplatBaseMaterialTextureName() const
{
    // The names are set up before the read, so callers need not have initialised them.
    InitializeSplatMaterialNames();
    return SplatMaterials::kSLPropMainTex;
}

AABB TerrainManager::GetWorldAABB(Terrain* terrain)
{
    return terrain->GetWorldAABB();
}

Mesh* TerrainManager::GetEnlightenProxyMesh(Terrain* terrain)
{
    return terrain->GetEnlightenProxyMesh();
}

bool TerrainManager::GetChunkDynamicUVST(Terrain* terrain, Vector4f& out)
{
    out = terrain->GetChunkDynamicUVST();
    return true;
}

// Walks the active terrains, not the culled ones, so the layer mask is not applied here. The wind
// flags are sized after the last terrain has appended, which makes flag i belong to nodes[i].
void TerrainManager::CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>& nodes, dynamic_array<AABB, 16>& bounds)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        Terrain::PerCameraRenderers* record = terrain->GetRenderer();
        if (record != nullptr && record->treeRenderer != nullptr)
            record->treeRenderer->CollectTreeRenderers(nodes, bounds);
    }
    m_TreeWindUpdated.resize_initialized(nodes.size(), false);
    // Flags kept from the previous collection must be cleared too, or a tree could count as
    // already updated for this camera.
    std::fill(m_TreeWindUpdated.begin(), m_TreeWindUpdated.end(), false);
}

void TerrainManager::CollectLODGroupManagers(const LODGroupManager** managers, int count)
{
    if (managers == nullptr)
        return;
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        Terrain::PerCameraRenderers* record = terrain->GetRenderer();
        if (record == nullptr || record->treeRenderer == nullptr)
            continue;
        const LODGroupManager& manager = record->treeRenderer->GetLODGroupManager();
        // The low 28 bits of the pool ID pick the slot: an ID of 0x30000002 goes to managers[2].
        // An index beyond count is skipped and unmatched slots keep their contents, so the caller
        // clears the array beforehand. The count must not be negative, as it is compared unsigned.
        const UInt32 index = manager.GetPoolID() & 0x0FFFFFFFu;
        if (index < (UInt32)count)
            managers[index] = &manager;
    }
}

Orvex::GameObject* TerrainManager::CreateTerrainGameObject(TerrainData* data)
{
    // The first string is the object's name; the rest name its components, up to the closing null.
    Orvex::GameObject& gameObject = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    gameObject.SetIsStaticDeprecated(true);
    if (Terrain* terrain = gameObject.QueryComponent<Terrain>())
        terrain->SetTerrainData(PPtr<TerrainData>(data));
    // The collider needs both a physics module and data. With null data the object is still made,
    // holding a terrain without data or collider.
    if (ITerrainPhysics* physics = GetITerrainPhysics())
        if (data != nullptr)
            physics->AttachTerrainCollider(gameObject, *data);
    return &gameObject;
}

void TerrainManager::ReconnectTerrainData()
{
    // Iterates over a copy, because leaving and rejoining the manager can change m_ActiveTerrains
    // during the loop.
    const std::vector<Terrain*> terrains(m_ActiveTerrains.begin(), m_ActiveTerrains.end());
    for (Terrain* terrain : terrains)
    {
        TerrainData* data = terrain->GetTerrainData();
        // Only terrains whose data does not list their game object are reconnected; the others
        // stay registered as they are.
        if (data != nullptr && !data->HasUser(terrain->GetGameObjectPtr()))
        {
            terrain->RemoveFromManager();
            terrain->AddToManager();
        }
    }
}

void TerrainManager::PostLoadLevelAdditiveStatic(const std::string&, AwakeFromLoadQueue& queue,
                                                 LoadLevelOperation::LoadingMode mode)
{
    if (mode != 1 && mode != 5)
        return;
    // The queue holds the settings that came with the loaded scene, while GetLightmapSettingsPtr
    // below gives the current ones. Without loaded lightmaps there is nothing to renumber.
    LightmapSettings* loaded = static_cast<LightmapSettings*>(queue.GetManagerFromQueue(157));
    if (loaded == nullptr || loaded->GetLightmaps().empty())
        return;
    LightmapSettings* current = GetLightmapSettingsPtr();
    // With 3 current lightmaps the offset is 3, so a loaded terrain using lightmap 0 moves to 3.
    // This counts on the loaded lightmaps not having been added to the current settings yet.
    const int offset = current ? static_cast<int>(current->GetLightmaps().size()) : 0;
    if (offset == 0)
        return;
    for (const AwakeFromLoadQueue::Item& item : queue.GetItems(AwakeFromLoadQueue::kGameObjectAndComponentQueue))
    {
        if (item.classID != Terrain::GetClassIDStatic())
            continue;
        // An ID that resolves to no object gives null here and is passed over.
        if (Terrain* terrain = dynamic_cast<Terrain*>(Object::IDToPointer(item.instanceID)))
            terrain->ShiftLightmapIndex(offset);
    }
}

void TerrainManager::AfterCullingOutputReady(const IndexList* lists, const RendererCullData* cullData)
{
    if (s_CullingManager == nullptr || lists == nullptr || cullData == nullptr)
        return;
    // The flags match these nodes one to one only if the last CollectTreeRenderers call was for
    // the same culling.
    TreeRenderer::WillRenderTrees(lists[kTreeRenderers], cullData[kTreeRenderers].nodes,
                                  s_CullingManager->m_TreeWindUpdated);
}

namespace
{
// Owns the manager, separately from the interface pointer, which other code may have replaced.
ITerrainManager* s_InstalledManager = nullptr;
} // namespace

void RegisterModuleClasses_Terrain(ClassRegistrationContext&)
{
    RegisterClass_TerrainData();
    RegisterClass_Terrain();
    RegisterClass_Tree();
}

void RegisterModuleICalls_Terrain()
{
    ExportTerrains();
    ExportTerrainDataBindings();
}

void InitializeModule_Terrain()
{
    // Unregistering first leaves a single registration when the module is initialised more than
    // once.
    GlobalCallbacks::Get().afterLoadAfterAwake.Unregister(TerrainManager::PostLoadLevelAdditiveStatic);
    GlobalCallbacks::Get().afterLoadAfterAwake.Register(TerrainManager::PostLoadLevelAdditiveStatic);
    // The old manager goes before the new one is made, so its destructor's Unregister cannot
    // remove the callback that the new constructor registers.
    delete s_InstalledManager;
    s_InstalledManager = new TerrainManager();
    SetITerrainManager(s_InstalledManager);
}

void CleanupModule_Terrain()
{
    // The interface is emptied before the delete so that it never points at a destroyed manager,
    // and only if it still holds this one.
    if (GetITerrainManager() == s_InstalledManager)
        SetITerrainManager(nullptr);
    delete s_InstalledManager;
    s_InstalledManager = nullptr;
}

void RegisterModule_Terrain()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_Terrain, RegisterModuleICalls_Terrain,
                                            InitializeModule_Terrain, CleanupModule_Terrain);
}

void InstallTerrainModule()
{
    g_TerrainModuleRegistration = RegisterModule_Terrain;
    // If the modules are already loaded, filling the slot alone may come too late, so the
    // registration is made directly.
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_Terrain();
}
