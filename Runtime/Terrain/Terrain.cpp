/*
 * Keeps one record of renderers per camera for a terrain and brings those records in step with
 * edits, lightmap settings and registration. GetRenderer finds or builds the current camera's
 * record and stamps it with the frame, GarbageCollectRenderers drops the stale ones, and Flush
 * drops them all so that later requests rebuild from current state. Changes in the data arrive
 * through OnTerrainChanged, which acts at once or collects bits in m_PendingChanges until
 * FlushDirty applies them. A record copies the lightmap values when built, so the lightmap setters
 * store the value first and then push it into existing records. The splat materials and the entry
 * in the data's user list follow AddToManager and RemoveFromManager.
 */
#include "Runtime/Terrain/Terrain.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

ORVEX_IMPLEMENT_OBJECT_CLASS(Terrain, "Terrain", false)

namespace
{
// The lightmap fields' flags: hidden, and kept out of animation.
const TransferMetaFlags kLightmapFieldFlags = static_cast<TransferMetaFlags>(0x800001);
// Scale 1 in x and y, offset 0 in z and w: leaves a UV unchanged.
const Vector4f kIdentityST(1.0f, 1.0f, 0.0f, 0.0f);
// A record last used at frame 900 is kept at frame 1000 and dropped at 1001, because the test is
// strictly greater.
const UInt32 kRecordLifetimeFrames = 100;

UInt32 RenderedFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? static_cast<UInt32>(time->GetRenderFrameCount()) : 0u;
}

// The stored form of an index: -1 and 0..255 are kept (-1 as 255); anything else is refused.
UInt16 ConvertLightmapIndex(int index)
{
    // 255 doubles as the "none" value, so -1 and 255 end up the same. A refused index also becomes
    // none: 300 logs the error and stores 255, and the previous index is lost.
    if (index == -1)
        return 255;
    if (index >= 0 && index <= 255)
        return static_cast<UInt16>(index);
    ErrorString(Format("Lightmap index must be less than %d", 255));
    return 255;
}

// Exact comparison, used only to skip needless updates. A NaN never equals itself, so such a value
// is stored and pushed again on every call.
bool SameST(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

Terrain::Terrain(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_RegisteredWithManager(false)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_PendingChanges(0)
    , m_SplatMaterials(nullptr)
    , m_Renderers(kMemDynamicArray)
{
    // Fills the settings and lightmap fields that the initialiser list leaves out; before this
    // call they hold no defined value.
    SetDefaults();
}

Terrain::~Terrain()
{
    // The renderers went when the terrain left the manager; only the storage is left.
    for (PerCameraRenderers& record : m_Renderers)
        DestroyRecord(record);
    delete m_SplatMaterials;
}

// Shared by the constructor, Reset and SmartReset. It leaves the data reference, the material
// template, the pending changes and the records alone, and writes fields directly without going
// through the setters.
void Terrain::SetDefaults()
{
    m_EditorRenderFlags = kRenderAll;
    m_HeightmapPixelError = 5.0f;
    m_HeightmapMaximumLOD = 0;
    m_SplatMapDistance = 1000.0f;
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_CollectDetailPatches = true;
    m_BakeLightProbesForTrees = true;
    m_LeftNeighbor = PPtr<Terrain>();
    m_RightNeighbor = PPtr<Terrain>();
    m_BottomNeighbor = PPtr<Terrain>();
    m_TopNeighbor = PPtr<Terrain>();
    m_LightmapTilingOffset = kIdentityST;
    m_LightmapTilingOffsetDynamic = kIdentityST;
    m_LightmapIndex = 255;
    m_LightmapIndexDynamic = 255;
    m_DynamicUVST = kIdentityST;
    m_ChunkDynamicUVST = kIdentityST;
}

void Terrain::Reset()
{
    Super::Reset();
    SetDefaults();
    DestroyEnlightenProxyMesh();
}

void Terrain::SmartReset()
{
    Super::SmartReset();
    SetDefaults();
    DestroyEnlightenProxyMesh();
}

// The proxy mesh is an engine object of its own, so it is destroyed here, before the base class
// cleans up; the destructor does not touch it.
void Terrain::MainThreadCleanup()
{
    DestroyEnlightenProxyMesh();
    Super::MainThreadCleanup();
}

void Terrain::DestroyEnlightenProxyMesh()
{
    // The lookup by id gives null when the mesh was never made or something else destroyed it
    // first, so it is not destroyed twice. Clearing the reference lets GetEnlightenProxyMesh build
    // a new one later.
    if (Object* mesh = Object::IDToPointer(m_EnlightenProxyMesh.GetInstanceID()))
        DestroySingleObject(mesh);
    m_EnlightenProxyMesh = PPtr<Mesh>();
}

Mesh* Terrain::GetEnlightenProxyMesh()
{
    // A mesh destroyed elsewhere no longer resolves, and the code falls through to make a
    // replacement. Null is returned only when the object can't be produced.
    if (Object* made = Object::IDToPointer(m_EnlightenProxyMesh.GetInstanceID()))
        return static_cast<Mesh*>(made);
    Mesh* mesh = dynamic_cast<Mesh*>(
        Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromLoadDefault);
    mesh->SetHideFlags(61);
    // A unit square in the xz plane whose UVs equal x and z. The two triangles share the edge
    // between vertices 1 and 2.
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1),
                                   Vector3f(1, 0, 1)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 4);
    const UInt16 indices[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    m_EnlightenProxyMesh = PPtr<Mesh>(mesh);
    return mesh;
}

// Does nothing more when no patch was invalid, so it costs the renderers nothing to call it
// without a pending write. Otherwise tree positions are recalculated before the records reload
// their errors, bounds and details.
void Terrain::ApplyDelayedHeightmapModification()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    dynamic_array<int> recomputed(kMemTempAlloc);
    data->GetHeightmap().RecomputeInvalidPatches(recomputed);
    if (recomputed.empty())
        return;
    data->GetTreeDatabase().RecalculateTreePositions();
    for (PerCameraRenderers& record : m_Renderers)
    {
        record.terrainRenderer->ReloadPrecomputedError();
        record.terrainRenderer->ReloadBounds();
        record.detailRenderer->ReloadAllDetails();
    }
}

void Terrain::AddTreeInstance(const TreeInstance& instance)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    TreeDatabase& trees = data->GetTreeDatabase();
    // Must be read before AddTree, which would make the list non-empty and hide that this is the
    // first tree.
    const bool hadTrees = !trees.GetInstances().empty();
    // Stops when the database refuses the tree, and also when no camera has a record: a renderer
    // made later is built from the whole database.
    if (!trees.AddTree(instance) || m_Renderers.empty())
        return;
    const Vector3f position = GetPosition();
    for (PerCameraRenderers& record : m_Renderers)
    {
        if (hadTrees)
        {
            // The tree just added is the last instance, so existing renderers are extended by it
            // and need no rebuild.
            record.treeRenderer->InjectTree(trees.GetInstances().back());
            continue;
        }
        // The first tree: a renderer made over no usable tree holds nothing to extend.
        delete record.treeRenderer;
        record.treeRenderer = new TreeRenderer(trees, position);
    }
}

void Terrain::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    // The database is the source of truth and goes first; when it removed nothing, the renderers
    // are left as they are.
    if (data->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex) <= 0)
        return;
    for (PerCameraRenderers& record : m_Renderers)
        record.treeRenderer->RemoveTrees(Vector3f(position.x, position.y, 0.0f), radius, prototypeIndex);
}

// One function serves reading, writing and reference remapping. The order of the calls sets the
// layout of the binary stream, so moving, adding or dropping a field changes the stored format and
// needs the version to be raised.
template <class TransferFunction> void Terrain::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Readers apply the references through their setters; a field missing from the data leaves
    // the preset current value, which the setters ignore.
    PPtr<TerrainData> data = m_TerrainData;
    transfer.Transfer(data, "m_TerrainData");
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    // A single bool was written just before; the alignment pads the stream so that the fields
    // after it start on a boundary. The later Align calls do the same after their bools.
    transfer.Align();
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    transfer.Align();
    PPtr<Orvex::Material> materialTemplate = m_MaterialTemplate;
    transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    if (transfer.IsOldVersion(1))
    {
        // Version 1 stored a signed int with -1 for none. The local starts from the current value
        // in that form, so a missing field converts back to what was there; 7 stays 7, and -1
        // becomes 255.
        int index = m_LightmapIndex == 255 ? -1 : m_LightmapIndex;
        transfer.Transfer(index, "m_LightmapIndex", kLightmapFieldFlags);
        m_LightmapIndex = ConvertLightmapIndex(index);
    }
    else
        transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kLightmapFieldFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", kLightmapFieldFlags);
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST", kLightmapFieldFlags);
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST", kLightmapFieldFlags);
    if (transfer.IsReading())
    {
        // The setters run last and compare ids against the members, which is why the references
        // were read into locals. A changed data reference then drops the records and, on a
        // registered terrain, moves the user entry from the old data to the new.
        SetTerrainData(data);
        SetMaterialTemplate(materialTemplate);
    }
}

#define ORVEX_TERRAIN_REDIRECT(TransferType)                                                                 \
    void Terrain::VirtualRedirectTransfer(TransferType& transfer)                                            \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Terrain::Transfer<TransferType>(TransferType&);
// The template body lives in this source file, so each transfer type needs its explicit
// instantiation here as well as the virtual override; a type left out would not link when used
// elsewhere.
ORVEX_TERRAIN_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TERRAIN_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TERRAIN_REDIRECT(RemapPPtrTransfer)
ORVEX_TERRAIN_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TERRAIN_REDIRECT(SafeBinaryRead)
ORVEX_TERRAIN_REDIRECT(ProxyTransfer)
ORVEX_TERRAIN_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_TERRAIN_REDIRECT

TerrainData* Terrain::GetTerrainData() const
{
    return m_TerrainData;
}

void Terrain::AddToManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->AddTerrain(this);
    m_RegisteredWithManager = true;
    // Deleting first means a repeated call does not leak the earlier materials. AddUser ignores a
    // game object it already lists, so that step can be repeated too.
    delete m_SplatMaterials;
    m_SplatMaterials = new SplatMaterials(m_TerrainData, m_MaterialTemplate);
    if (TerrainData* data = GetTerrainData())
        data->AddUser(GetGameObjectPtr());
}

void Terrain::RemoveFromManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->RemoveTerrain(this);
    m_RegisteredWithManager = false;
    // Leaving the user list stops change notices from this data. The materials and all records go
    // as well, so an unregistered terrain holds no renderers until GetRenderer builds some again.
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(GetGameObjectPtr());
    delete m_SplatMaterials;
    m_SplatMaterials = nullptr;
    Flush();
}

void Terrain::SetTerrainData(PPtr<TerrainData> data)
{
    if (data.GetInstanceID() == m_TerrainData.GetInstanceID())
        return;
    if (m_RegisteredWithManager)
    {
        // GetTerrainData still resolves to the old asset here, so the member must not be assigned
        // before this block. An unregistered terrain is in no user list and skips it; AddToManager
        // adds the entry later.
        if (TerrainData* old = GetTerrainData())
            old->RemoveUser(GetGameObjectPtr());
        if (TerrainData* added = data)
            added->AddUser(GetGameObjectPtr());
        if (m_SplatMaterials != nullptr)
            m_SplatMaterials->SetTerrainData(data);
    }
    m_TerrainData = data;
    // Existing renderers were built over the old data and can't be carried over.
    Flush();
}

void Terrain::SetMaterialTemplate(PPtr<Orvex::Material> material)
{
    if (material.GetInstanceID() == m_MaterialTemplate.GetInstanceID())
        return;
    m_MaterialTemplate = material;
    // Without splat materials the stored reference is enough, since AddToManager builds them from
    // it.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->UpdateMaterials(material);
}

Orvex::Material* Terrain::TryGetSplatBaseMaterial() const
{
    return m_SplatMaterials != nullptr ? m_SplatMaterials->GetSplatBaseMaterial() : nullptr;
}

// Falls back to the origin when there is no game object or it has no transform, so callers always
// get a usable point.
Vector3f Terrain::GetPosition() const
{
    Orvex::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner ? owner->QueryComponentTransform() : nullptr;
    return transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Only the position is applied to the heightmap's bounds; rotation and scale play no part. Without
// data the result is a box of zero extent at the terrain's position.
AABB Terrain::GetWorldAABB() const
{
    const Vector3f position = GetPosition();
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return AABB(position, Vector3f(0.0f, 0.0f, 0.0f));
    const AABB bounds = data->GetHeightmap().GetBounds();
    return AABB(bounds.m_Center + position, bounds.m_Extent);
}

float Terrain::SampleHeight(const Vector3f& worldPosition) const
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
    {
        ErrorStringObject("Terrain has no valid TerrainData!", this);
        return 0.0f;
    }
    const Vector3f p = GetPosition();
    const Vector3f size = data->GetHeightmap().GetSize();
    // The heightmap is sampled in coordinates normalised to its size. With the terrain at x 100
    // and a size of 500, a world x of 225 gives (225 - 100) / 500 = 0.25.
    return data->GetHeightmap().GetInterpolatedHeight((worldPosition.x - p.x) / size.x,
                                                      (worldPosition.z - p.z) / size.z);
}

// Stores this terrain's side only; the neighbours are not told, so a link in both directions takes
// a call on each. Mind the argument order: left, top, right, bottom.
void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    m_LeftNeighbor = PPtr<Terrain>(left);
    m_TopNeighbor = PPtr<Terrain>(top);
    m_RightNeighbor = PPtr<Terrain>(right);
    m_BottomNeighbor = PPtr<Terrain>(bottom);
}

void Terrain::SetDetailObjectDensity(float density)
{
    // 1.7 becomes 1 and -0.5 becomes 0. A NaN also becomes 0, because std::max returns its first
    // argument when the comparison fails. Comparing after the clamp avoids a costly reload when
    // the effective density is unchanged.
    const float clamped = std::min(1.0f, std::max(0.0f, density));
    if (clamped == m_DetailObjectDensity)
        return;
    m_DetailObjectDensity = clamped;
    for (PerCameraRenderers& record : m_Renderers)
        record.detailRenderer->ReloadAllDetails();
}

void Terrain::SetLightmapIndex(int index, LightmapType type)
{
    // A reference to the member, so storing through it below already updates the field that the
    // loop copies into the records.
    UInt16& stored = type == kStaticLightmap ? m_LightmapIndex : m_LightmapIndexDynamic;
    const UInt16 converted = ConvertLightmapIndex(index);
    if (converted == stored)
        return;
    stored = converted;
    for (PerCameraRenderers& record : m_Renderers)
    {
        record.terrainRenderer->m_LightmapIndices[0] = m_LightmapIndex;
        record.terrainRenderer->m_LightmapIndices[1] = m_LightmapIndexDynamic;
        // The detail renderer takes the static index alone, and in its outward form, where none is
        // -1 and not 255.
        if (type == kStaticLightmap)
            record.detailRenderer->SetLightmapIndex(GetLightmapIndex());
    }
}

void Terrain::ShiftLightmapIndex(int offset)
{
    // None must stay none: 255 plus an offset would otherwise turn into a real index or an error.
    // An index of 3 shifted by 4 becomes 7, while 250 shifted by 10 gives 260, which is refused
    // and stored as none.
    if (m_LightmapIndex == 255)
        return;
    SetLightmapIndex(m_LightmapIndex + offset, kStaticLightmap);
}

void Terrain::SetLightmapST(const Vector4f& st, LightmapType type)
{
    Vector4f& stored = type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    if (SameST(stored, st))
        return;
    stored = st;
    UpdateTerrainRendererLightmapST(type);
}

void Terrain::UpdateTerrainRendererLightmapST(LightmapType type)
{
    const Vector4f st = GetLightmapSTConsideringDynamicUVRect(type);
    // The enum values 0 and 1 are used directly as the slot in the renderer's array, so they must
    // keep matching the order GetRenderer fills in.
    for (PerCameraRenderers& record : m_Renderers)
        record.terrainRenderer->m_LightmapST[type] = st;
}

Vector4f Terrain::GetLightmapSTConsideringDynamicUVRect(LightmapType type) const
{
    if (type == kStaticLightmap)
        return m_LightmapTilingOffset;
    const Vector4f& s = m_LightmapTilingOffsetDynamic;
    const Vector4f& u = m_DynamicUVST;
    // Applies the dynamic rect first and the terrain's tiling and offset second, folded into one
    // transform. With s = (0.5, 0.5, 0.25, 0) and u = (2, 2, 0.1, 0), the x scale is 0.5 * 2 = 1
    // and the x offset is 0.25 + 0.5 * 0.1 = 0.3.
    return Vector4f(s.x * u.x, s.y * u.y, s.z + s.x * u.z, s.w + s.y * u.w);
}

void Terrain::SetDynamicUVST(const Vector4f& dynamicUVST, const Vector4f& chunkDynamicUVST)
{
    m_DynamicUVST = dynamicUVST;
    m_ChunkDynamicUVST = chunkDynamicUVST;
    // Only the dynamic transform depends on these values. The chunk rect is just stored, for
    // GetChunkDynamicUVST to return.
    UpdateTerrainRendererLightmapST(kDynamicLightmap);
}

Camera* Terrain::GetCameraDrawingThis() const
{
    RenderManager* renders = GetRenderManagerPtr();
    Camera* camera = renders ? renders->GetCurrentCamera() : nullptr;
    if (camera == nullptr || GetGameObjectPtr() == nullptr)
        return nullptr;
    // The mask has one bit per layer: a terrain on layer 8 needs bit 0x100 set.
    if ((camera->GetCullingMask() & (1u << GetGameObject().GetLayer())) == 0)
        return nullptr;
    return camera;
}

// The pointer returned points into m_Renderers. Building another record, GarbageCollectRenderers
// or Flush can make it invalid, so use it at once and don't store it.
Terrain::PerCameraRenderers* Terrain::GetRenderer()
{
    Camera* camera = GetCameraDrawingThis();
    if (camera == nullptr)
        return nullptr;
    const UInt32 frame = RenderedFrameCount();
    for (PerCameraRenderers& record : m_Renderers)
    {
        if (record.camera == camera)
        {
            // This stamp keeps the record alive; a camera that stops asking loses its record
            // through GarbageCollectRenderers.
            record.lastUsedFrame = frame;
            return &record;
        }
    }
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return nullptr;
    const Vector3f position = GetPosition();
    PerCameraRenderers record;
    record.camera = camera;
    record.terrainRenderer = new TerrainRenderer(0, m_TerrainData, position);
    // The setters reach only records that already exist, so a new one must copy the current
    // lightmap state here. A new per-renderer setting needs both places.
    record.terrainRenderer->m_LightmapIndices[0] = m_LightmapIndex;
    record.terrainRenderer->m_LightmapIndices[1] = m_LightmapIndexDynamic;
    record.terrainRenderer->m_LightmapST[0] = m_LightmapTilingOffset;
    record.terrainRenderer->m_LightmapST[1] = GetLightmapSTConsideringDynamicUVRect(kDynamicLightmap);
    record.treeRenderer = new TreeRenderer(data->GetTreeDatabase(), position);
    record.detailRenderer = new DetailRenderer(m_TerrainData, position, GetLightmapIndex());
    record.lastUsedFrame = frame;
    m_Renderers.push_back(record);
    return &m_Renderers.back();
}

// A pure lookup: it builds nothing and leaves lastUsedFrame alone, so calling it does not prolong
// a record's life.
TerrainRenderer* Terrain::GetTerrainRendererDontCreate()
{
    Camera* camera = GetCameraDrawingThis();
    if (camera == nullptr)
        return nullptr;
    for (PerCameraRenderers& record : m_Renderers)
        if (record.camera == camera)
            return record.terrainRenderer;
    return nullptr;
}

// Frees the three renderers the record owns and nulls the pointers, so a second call on the same
// record does nothing. The camera is not owned and stays.
void Terrain::DestroyRecord(PerCameraRenderers& record)
{
    delete record.treeRenderer;
    record.treeRenderer = nullptr;
    delete record.terrainRenderer;
    record.terrainRenderer = nullptr;
    delete record.detailRenderer;
    record.detailRenderer = nullptr;
}

void Terrain::GarbageCollectRenderers()
{
    const UInt32 frame = RenderedFrameCount();
    size_t kept = 0;
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        PerCameraRenderers& record = m_Renderers[i];
        // The subtraction is unsigned, so the age stays right when the frame counter wraps past
        // its maximum.
        if (record.camera == nullptr || frame - record.lastUsedFrame > kRecordLifetimeFrames)
        {
            DestroyRecord(record);
            continue;
        }
        // Survivors move down over dropped slots in their old order. Copying hands over the plain
        // pointers, and the leftover tail is cut off below without deleting anything, so each
        // renderer keeps one owner.
        m_Renderers[kept++] = record;
    }
    m_Renderers.resize_uninitialized(kept);
}

void Terrain::Flush()
{
    for (PerCameraRenderers& record : m_Renderers)
        DestroyRecord(record);
    m_Renderers.clear_dealloc();
}

void Terrain::FlushDirty()
{
    // Once the data is gone the records are dropped, and the loops below then have nothing to
    // visit.
    if (GetTerrainData() == nullptr)
        Flush();
    // A delayed height write refreshes only the precomputed errors here; the full reload is left
    // to kChangedHeightmap.
    if (m_PendingChanges & TerrainData::kChangedHeightmapDelayed)
        for (PerCameraRenderers& record : m_Renderers)
            record.terrainRenderer->ReloadPrecomputedError();
    // Trees reload after a height change as well as after a change to the instances themselves.
    if (m_PendingChanges & (TerrainData::kChangedHeightmap | TerrainData::kChangedTreeInstances))
        for (PerCameraRenderers& record : m_Renderers)
            record.treeRenderer->ReloadTrees();
    if (m_PendingChanges & TerrainData::kChangedHeightmap)
    {
        for (PerCameraRenderers& record : m_Renderers)
            record.detailRenderer->ReloadAllDetails();
        for (PerCameraRenderers& record : m_Renderers)
            record.terrainRenderer->ReloadAll();
    }
    // Runs on every call, whether or not any change is pending.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->UpdateMaterials(m_MaterialTemplate);
    m_PendingChanges = 0;
}

void Terrain::OnTerrainChanged(int flags)
{
    // Detail layer changes are applied at once, ahead of the prototype test, and do not wait for
    // FlushDirty.
    if (flags & TerrainData::kChangedDetailLayers)
        for (PerCameraRenderers& record : m_Renderers)
            record.detailRenderer->ReloadDirtyDetails();
    if (flags & TerrainData::kChangedPrototypes)
    {
        // New prototypes make every renderer obsolete. The flags need not be remembered, because
        // records built later start from the current data.
        Flush();
        return;
    }
    // Bits add up over several notices, so many edits between two FlushDirty calls cost one
    // reload.
    m_PendingChanges |= flags;
}

bool Terrain::TakeMovedPosition()
{
    const Vector3f p = GetPosition();
    // A NaN compares unequal, so it counts as moved.
    if (p.x == m_LastPosition.x && p.y == m_LastPosition.y && p.z == m_LastPosition.z)
        return false;
    // Storing the position uses the move up: a second call without further movement returns false.
    // The stored value starts at the origin, so a terrain placed there reports no move on the
    // first call.
    m_LastPosition = p;
    return true;
}

// Only stores the function; the class callbacks are registered when g_RegisterClassTerrain is
// called, so this must run before that.
void InstallTerrainComponentClass()
{
    g_RegisterClassTerrain = []
    {
        RegisterInitializeClassCallback(Terrain::GetClassIDStatic(), Terrain::RegisterClass,
                                        Terrain::InitializeClass, nullptr, Terrain::CleanupClass);
    };
}
