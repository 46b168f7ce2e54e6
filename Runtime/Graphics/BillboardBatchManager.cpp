#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Math/FloatConversion.h"

#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using Orvex::Material;

int gBillboardVertexStride = 0;
MeshVertexFormat* gBillboardVertexFormat = nullptr;

namespace
{
const int kEngineObjectHideFlags = 61;

BillboardBatchManager* s_billboardBatchManager = nullptr;

RegisterRuntimeInitializeAndCleanup s_RegisterBillboardBatchManager(InitializeBillboardBatchManager,
                                                                    DestroyBillboardBatchManager, 0);

// The billboard vertex's formats: the defaults, with four floats of instance values.
VertexChannelsLayout BillboardChannelsLayout()
{
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    layout.channels[kShaderChannelTexCoord1] = {kChannelFormatFloat, 4};
    return layout;
}

// One vertex as the dynamic batch takes it.
struct BillboardVertex
{
    float position[3];
    UInt32 color;
    float texcoord[2];
    float instance[4];
};
static_assert(sizeof(BillboardVertex) == 40, "a billboard vertex is 40 bytes");

// One queued instance: position, the slot word (slot << 24), the four instance values.
struct InstanceWords
{
    float position[3];
    UInt32 slotWord;
    float values[4];
};
static_assert(sizeof(InstanceWords) == BillboardBatchManager::kWordsPerInstance * 4, "eight words");

Object* ResolveObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr ? object : ReadObjectFromPersistentManager(instanceID);
}

// Live objects only: the batcher never loads an asset for itself.
BillboardAsset* FindLiveAsset(int instanceID)
{
    return dynamic_cast<BillboardAsset*>(Object::IDToPointer(instanceID));
}

Material* ResolveMaterial(PPtr<Material> material)
{
    return dynamic_cast<Material*>(ResolveObject(material.GetInstanceID()));
}

// The engine's own objects may already be gone at shutdown, when objects die in any order.
void DestroyIfAlive(Object* object, int instanceID)
{
    if (object != nullptr && Object::IDToPointer(instanceID) == object)
        DestroySingleObject(object);
}

UInt32 ComputeShapeChecksum(const Billboard& shape)
{
    UInt32 crc = CRCBegin();
    crc = CRCFeed(crc, reinterpret_cast<const UInt8*>(&shape.width), 4);
    crc = CRCFeed(crc, reinterpret_cast<const UInt8*>(&shape.height), 4);
    crc = CRCFeed(crc, reinterpret_cast<const UInt8*>(&shape.bottom), 4);
    crc = CRCFeed(crc, reinterpret_cast<const UInt8*>(shape.imageTexCoords.data()),
                  shape.imageTexCoords.size() * sizeof(Vector4f));
    crc = CRCFeed(crc, shape.rotated.data(), shape.rotated.size());
    return CRCDone(crc);
}

UInt32 ComputeGeometryChecksum(const Billboard& shape)
{
    UInt32 crc = CRCBegin();
    crc = CRCFeed(crc, reinterpret_cast<const UInt8*>(shape.vertices.data()),
                  shape.vertices.size() * sizeof(Vector2f));
    crc = CRCFeed(crc, reinterpret_cast<const UInt8*>(shape.indices.data()), shape.indices.size() * 2);
    return CRCDone(crc);
}

// Assets come from files: the outline must be a triangle list over its own vertices and every
// image must have its rotation flag, or the batch would read past them.
bool HasValidGeometry(const Billboard& shape)
{
    if (shape.indices.size() % 3 != 0 || shape.rotated.size() != shape.imageTexCoords.size())
        return false;
    const size_t vertexCount = shape.vertices.size();
    for (UInt16 index : shape.indices)
        if (index >= vertexCount)
            return false;
    return true;
}
} // namespace

struct BillboardBatchManager::PropertyNames
{
    Glintwork::FastPropertyName treeInfo[kMaxSlots];
    Glintwork::FastPropertyName treeSize[kMaxSlots];
    Glintwork::FastPropertyName imageTexCoords[kMaxImages];
    Glintwork::FastPropertyName instanceData;
    Glintwork::FastPropertyName billboardTangent;
    Glintwork::FastPropertyName billboardNormal;
    Glintwork::FastPropertyName cameraXZAngle;

    PropertyNames()
    {
        char name[32];
        for (int i = 0; i < kMaxSlots; ++i)
        {
            snprintf(name, sizeof(name), "_TreeInfo%d", i);
            treeInfo[i].Init(name);
            snprintf(name, sizeof(name), "_TreeSize%d", i);
            treeSize[i].Init(name);
        }
        for (int i = 0; i < kMaxImages; ++i)
        {
            snprintf(name, sizeof(name), "_ImageTexCoords%d", i);
            imageTexCoords[i].Init(name);
        }
        instanceData.Init("_InstanceData");
        billboardTangent.Init("_BillboardTangent");
        billboardNormal.Init("_BillboardNormal");
        cameraXZAngle.Init("_CameraXZAngle");
        // Interned with the others so that their indices come in the same order; not kept.
        for (const char* other : {"_MainTex", "_BumpMap", "_Cutoff", "_Shininess"})
        {
            Glintwork::FastPropertyName unused;
            unused.Init(other);
        }
    }
};

BillboardBatchManager::BillboardAssetData::BillboardAssetData()
    : shape(kMemTerrain)
{
}

int BillboardBatchManager::BillboardBatch::OccupiedSlotCount() const
{
    int count = 0;
    for (const BillboardAssetData* slot : slots)
        count += slot != nullptr ? 1 : 0;
    return count;
}

int BillboardBatchManager::BillboardBatch::ImageCount() const
{
    int count = 0;
    for (const BillboardAssetData* slot : slots)
        if (slot != nullptr)
            count += (int)slot->shape.imageTexCoords.size();
    return count;
}

BillboardBatchManager::BillboardBatchManager()
    : m_Batches(kMemTerrain)
    , m_InstanceWords(kMemTempAlloc)
    , m_Names(ORVEX_NEW(PropertyNames, kMemTerrain)())
{
}

BillboardBatchManager::~BillboardBatchManager()
{
    // Meshes and materials still alive are left to the engine's object cleanup.
    for (std::map<int, BillboardAssetData*>::value_type& entry : m_Assets)
        ORVEX_DELETE(entry.second, kMemTerrain);
    for (BillboardBatch* batch : m_Batches)
        ORVEX_DELETE(batch, kMemTerrain);
    ORVEX_DELETE(m_Names, kMemTerrain);
}

const Glintwork::FastPropertyName& BillboardBatchManager::GetInstanceDataName() const
{
    return m_Names->instanceData;
}

const BillboardBatchManager::BillboardAssetData* BillboardBatchManager::FindAssetData(int instanceID) const
{
    std::map<int, BillboardAssetData*>::const_iterator it = m_Assets.find(instanceID);
    return it != m_Assets.end() ? it->second : nullptr;
}

// Registration --------------------------------------------------------------------------------------

bool BillboardBatchManager::Register(PPtr<BillboardAsset> asset)
{
    const int instanceID = asset.GetInstanceID();
    if (instanceID == 0)
        return false;
    BillboardAssetData*& entry = m_Assets[instanceID];
    if (entry == nullptr)
    {
        entry = ORVEX_NEW(BillboardAssetData, kMemTerrain)();
        entry->instanceID = instanceID;
    }
    ++entry->referenceCount;
    return Batch(*entry);
}

void BillboardBatchManager::Unregister(PPtr<BillboardAsset> asset)
{
    std::map<int, BillboardAssetData*>::iterator it = m_Assets.find(asset.GetInstanceID());
    if (it == m_Assets.end())
        return;
    // At 0 the entry and its batch stay until the next purge: a renderer that leaves and comes
    // back within a frame rebuilds nothing.
    if (it->second->referenceCount > 0)
        --it->second->referenceCount;
}

void BillboardBatchManager::EraseEntry(std::map<int, BillboardAssetData*>::iterator it)
{
    Unbatch(*it->second);
    ORVEX_DELETE(it->second, kMemTerrain);
    m_Assets.erase(it);
}

bool BillboardBatchManager::Batch(BillboardAssetData& entry)
{
    if (entry.batch != nullptr)
        return true;
    BillboardAsset* asset = FindLiveAsset(entry.instanceID);
    if (asset == nullptr)
        return false;
    const Billboard& billboard = asset->GetBillboard();
    Material* material = ResolveMaterial(billboard.material);
    const int images = (int)billboard.imageTexCoords.size();
    if (material == nullptr || images < 1)
        return false;
    if (images > kMaxImages)
    {
        ErrorString(
            Format("Tree '%s' have too many billboard images (max %d).", asset->GetName(), (int)kMaxImages));
        return false;
    }
    if (!HasValidGeometry(billboard))
    {
        ErrorString(Format("Billboard asset '%s' has invalid geometry", asset->GetName()));
        return false;
    }

    const UInt32 hash = ComputeBillboardMaterialHash(material);
    // Batches are taken in creation order, so that a scene batches alike from run to run.
    BillboardBatch* batch = nullptr;
    for (BillboardBatch* candidate : m_Batches)
    {
        if (candidate->hash == hash && candidate->OccupiedSlotCount() < kMaxSlots &&
            candidate->ImageCount() + images <= kMaxImages)
        {
            batch = candidate;
            break;
        }
    }
    if (batch == nullptr)
    {
        batch = ORVEX_NEW(BillboardBatch, kMemTerrain)();
        batch->slots.set_memory_label(kMemTerrain);
        batch->hash = hash;
        m_Batches.push_back(batch);
    }
    batch->materialDirty = batch->intermediateDirty = true;
    int slot = 0;
    while (slot < (int)batch->slots.size() && batch->slots[(size_t)slot] != nullptr)
        ++slot;
    if (slot == (int)batch->slots.size())
        batch->slots.push_back(&entry);
    else
        batch->slots[(size_t)slot] = &entry;

    entry.batch = batch;
    entry.shape = billboard;
    entry.shapeChecksum = ComputeShapeChecksum(billboard);
    entry.geometryChecksum = ComputeGeometryChecksum(billboard);
    entry.mesh = CreateBillboardMesh(entry.shape, slot);
    entry.meshID = entry.mesh->GetInstanceID();
    return true;
}

void BillboardBatchManager::Unbatch(BillboardAssetData& entry)
{
    BillboardBatch* batch = entry.batch;
    if (batch == nullptr)
        return;
    if (entry.fence != 0)
        GetGfxDevice().WaitOnCPUFence(entry.fence);
    for (BillboardAssetData*& slot : batch->slots)
        if (slot == &entry)
            slot = nullptr;
    if (batch->OccupiedSlotCount() > 0)
        batch->materialDirty = batch->intermediateDirty = true;
    else
        DestroyBatch(batch);
    if (entry.mesh != nullptr)
        DestroyIfAlive(entry.mesh, entry.meshID);
    entry.fence = 0;
    entry.batch = nullptr;
    entry.mesh = nullptr;
    entry.meshID = 0;
    entry.shapeChecksum = entry.geometryChecksum = 0;
}

void BillboardBatchManager::DestroyBatch(BillboardBatch* batch)
{
    if (batch == m_CurrentBatch)
        m_CurrentBatch = nullptr;
    DestroyIfAlive(batch->material, batch->materialID);
    DestroyIfAlive(batch->intermediateMaterial, batch->intermediateMaterialID);
    for (size_t i = 0; i < m_Batches.size(); ++i)
    {
        if (m_Batches[i] == batch)
        {
            m_Batches.erase(m_Batches.begin() + i);
            break;
        }
    }
    ORVEX_DELETE(batch, kMemTerrain);
}

Mesh* BillboardBatchManager::CreateBillboardMesh(const Billboard& shape, int slot) const
{
    Mesh* mesh = ORVEX_NEW(Mesh, kMemTerrain)(kMemTerrain, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    mesh->SetHideFlags(kEngineObjectHideFlags);
    const unsigned vertexCount = (unsigned)shape.vertices.size();
    mesh->ResizeVertices(vertexCount, kBillboardVertexChannels, 0, BillboardChannelsLayout());
    const VertexData& data = mesh->GetVertexData();
    UInt8* const positions = data.GetChannelDataPtr(kShaderChannelVertex);
    UInt8* const colors = data.GetChannelDataPtr(kShaderChannelColor);
    UInt8* const uvs = data.GetChannelDataPtr(kShaderChannelTexCoord0);
    UInt8* const instances = data.GetChannelDataPtr(kShaderChannelTexCoord1);
    const UInt32 color = (UInt32)slot << 24;
    const float zeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (unsigned i = 0; i < vertexCount && positions != nullptr; ++i)
    {
        memcpy(positions + (size_t)i * data.GetChannelStride(kShaderChannelVertex), zeros, 12);
        memcpy(colors + (size_t)i * data.GetChannelStride(kShaderChannelColor), &color, 4);
        memcpy(uvs + (size_t)i * data.GetChannelStride(kShaderChannelTexCoord0), &shape.vertices[i], 8);
        memcpy(instances + (size_t)i * data.GetChannelStride(kShaderChannelTexCoord1), zeros, 16);
    }
    mesh->SetIndices(shape.indices.data(), (unsigned)shape.indices.size(), 0, kPrimitiveTriangles);
    mesh->SetChannelsDirty(kBillboardVertexChannels, true);
    return mesh;
}

// Materials ------------------------------------------------------------------------------------------

UInt32 BillboardBatchManager::ComputeBillboardMaterialHash(Material* material) const
{
    if (material == nullptr)
        return 0;
    const ColorRGBAf zero(0.0f, 0.0f, 0.0f, 0.0f);
    material->SetColor(m_Names->instanceData, zero);
    for (int i = 0; i < kMaxSlots; ++i)
        material->SetColor(m_Names->treeInfo[i], zero);
    for (int i = 0; i < kMaxSlots; ++i)
        material->SetColor(m_Names->treeSize[i], zero);
    for (int i = 0; i < kMaxImages; ++i)
        material->SetColor(m_Names->imageTexCoords[i], zero);
    return material->ComputeCRC();
}

void BillboardBatchManager::FillBatchProperties(OrvexPropertySheet& sheet, const Billboard& shape, int slot,
                                                int& image) const
{
    if (slot < 0 || slot >= kMaxSlots)
        return;
    const int n = (int)shape.imageTexCoords.size();
    sheet.m_Colors[m_Names->treeInfo[slot]] =
        ColorRGBAf((float)n, 1.0f / (kTwoPI / (float)n), (float)image, 0.0f);
    sheet.m_Colors[m_Names->treeSize[slot]] = ColorRGBAf(shape.width, shape.height, shape.bottom, 0.0f);
    for (int j = 0; j < n && image < kMaxImages; ++j, ++image)
    {
        Vector4f r = shape.imageTexCoords[(size_t)j];
        if (j < (int)shape.rotated.size() && shape.rotated[(size_t)j] != 0)
        {
            r.z = -r.z;
            r.w = -r.w;
        }
        sheet.m_Colors[m_Names->imageTexCoords[image]] = ColorRGBAf(r.x, r.y, r.z, r.w);
    }
}

void BillboardBatchManager::UpdateBatchMaterial(BillboardBatch& batch, Material*& material,
                                                int& materialID) const
{
    if (material == nullptr)
    {
        material = ORVEX_NEW(Material, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(material);
        material->Reset();
        material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        material->SetHideFlags(kEngineObjectHideFlags);
        material->SetName("BillboardBatchManager Material");
        materialID = material->GetInstanceID();
    }
    const BillboardAssetData* last = nullptr;
    for (const BillboardAssetData* slot : batch.slots)
        if (slot != nullptr)
            last = slot;
    Material* source = last != nullptr ? ResolveMaterial(last->shape.material) : nullptr;
    if (source == nullptr)
    {
        material->SetShader(nullptr);
        return;
    }
    OrvexPropertySheet& saved = material->GetWritableSavedProperties();
    saved = OrvexPropertySheet();
    saved.AddNewSerializedProps(source->GetSavedProperties());
    saved.m_Colors[m_Names->instanceData] = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    int image = 0;
    for (size_t i = 0; i < batch.slots.size(); ++i)
        if (batch.slots[i] != nullptr)
            FillBatchProperties(saved, batch.slots[i]->shape, (int)i, image);

    material->SetShaderPPtr(source->GetShaderPPtr());
    material->InvalidateDisplayLists();
    material->SetShaderKeywords(source->GetShaderKeywords());
    if (GetCurrentQualitySetting().billboardsFaceCameraPosition)
        material->EnableKeyword("BILLBOARD_FACE_CAMERA_POS");
    else
        material->DisableKeyword("BILLBOARD_FACE_CAMERA_POS");
    material->ClearProperties();
}

Material* BillboardBatchManager::GetBatchMaterial(PPtr<BillboardAsset> asset, bool intermediate)
{
    std::map<int, BillboardAssetData*>::iterator it = m_Assets.find(asset.GetInstanceID());
    if (it == m_Assets.end() || it->second->batch == nullptr)
        return nullptr;
    BillboardBatch& batch = *it->second->batch;
    Material*& material = intermediate ? batch.intermediateMaterial : batch.material;
    int& materialID = intermediate ? batch.intermediateMaterialID : batch.materialID;
    bool& dirty = intermediate ? batch.intermediateDirty : batch.materialDirty;
    // Destroyed behind the batch's back (a scene unload): made again.
    if (material != nullptr && Object::IDToPointer(materialID) != material)
        material = nullptr;
    if (dirty || material == nullptr)
    {
        UpdateBatchMaterial(batch, material, materialID);
        dirty = false;
    }
    return material;
}

Material* BillboardBatchManager::GetMaterial(PPtr<BillboardAsset> asset)
{
    return GetBatchMaterial(asset, false);
}

Material* BillboardBatchManager::GetMaterialIntermediate(PPtr<BillboardAsset> asset)
{
    return GetBatchMaterial(asset, true);
}

Mesh* BillboardBatchManager::GetMesh(PPtr<BillboardAsset> asset) const
{
    const BillboardAssetData* entry = FindAssetData(asset.GetInstanceID());
    if (entry == nullptr || entry->mesh == nullptr)
        return nullptr;
    return Object::IDToPointer(entry->meshID) == entry->mesh ? entry->mesh : nullptr;
}

// Per camera -------------------------------------------------------------------------------------------

void BillboardBatchManager::FillCameraProperties(MaterialPropertyBlock& block,
                                                 const BillboardCameraView& camera) const
{
    const Matrix4x4f& m = camera.cameraToWorld;
    const Vector3f z(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    const Vector3f up(0.0f, 1.0f, 0.0f);
    Vector3f t = Cross(z, up);
    const float length2 = SqrMagnitude(t);
    if (length2 <= 1e-6f)
        t = Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)); // straight up or down: the right axis
    else
        t = t / std::sqrt(length2);
    float angle = std::atan2(-t.x, t.z);
    if (angle < 0.0f)
        angle += kTwoPI;
    const Vector3f normal = NormalizeSafe(Cross(up, t));
    block.AddPropertyVector(m_Names->billboardTangent, Vector4f(t.x, t.y, t.z, 0.0f));
    block.AddPropertyVector(m_Names->billboardNormal, Vector4f(normal.x, normal.y, normal.z, 0.0f));
    block.AddPropertyFloat(m_Names->cameraXZAngle, angle);
}

void BillboardBatchManager::BeforeRender(const BillboardCameraView& camera)
{
    // A camera of layer 31 alone draws previews, which must not purge the scene's assets.
    if (camera.cullingMask != 0x80000000u && !camera.renderImmediateObjects)
    {
        PurgeUnreferencedBillboardAssets();
        RearrangeBatchesIfAssetChanged();
    }
    m_CameraProperties.Clear();
    FillCameraProperties(m_CameraProperties, camera);
    m_CameraProperties.ComputeHash();
}

void BillboardBatchManager::PurgeUnreferencedBillboardAssets(bool)
{
    for (std::map<int, BillboardAssetData*>::iterator it = m_Assets.begin(); it != m_Assets.end();)
    {
        std::map<int, BillboardAssetData*>::iterator next = std::next(it);
        if (it->second->referenceCount <= 0)
            EraseEntry(it);
        it = next;
    }
}

void BillboardBatchManager::RearrangeBatchesIfAssetChanged()
{
    const bool faceCamera = GetCurrentQualitySetting().billboardsFaceCameraPosition;
    for (std::map<int, BillboardAssetData*>::value_type& value : m_Assets)
    {
        BillboardAssetData& entry = *value.second;
        if (entry.batch == nullptr)
        {
            if (!Batch(entry))
                continue;
        }
        BillboardAsset* asset = FindLiveAsset(entry.instanceID);
        if (asset == nullptr)
        {
            Unbatch(entry);
            continue;
        }
        const Billboard& billboard = asset->GetBillboard();
        // An edit that broke the outline leaves the asset unbatched (Batch says why).
        if (!HasValidGeometry(billboard) || billboard.imageTexCoords.size() > (size_t)kMaxImages)
        {
            Unbatch(entry);
            Batch(entry);
            continue;
        }
        BillboardBatch& batch = *entry.batch;
        const UInt32 hash = ComputeBillboardMaterialHash(ResolveMaterial(billboard.material));
        if (hash != batch.hash || faceCamera != m_LastFaceCameraPosition)
        {
            if (batch.OccupiedSlotCount() > 1)
            {
                Unbatch(entry);
                Batch(entry);
                continue;
            }
            batch.hash = hash;
            batch.materialDirty = batch.intermediateDirty = true;
        }
        const int images = (int)billboard.imageTexCoords.size();
        if (images != (int)entry.shape.imageTexCoords.size() &&
            images + batch.ImageCount() - (int)entry.shape.imageTexCoords.size() > kMaxImages)
        {
            Unbatch(entry);
            Batch(entry);
            continue;
        }
        bool changed = false;
        const UInt32 shapeChecksum = ComputeShapeChecksum(billboard);
        if (shapeChecksum != entry.shapeChecksum)
        {
            batch.materialDirty = batch.intermediateDirty = true;
            entry.shapeChecksum = shapeChecksum;
            changed = true;
        }
        const UInt32 geometryChecksum = ComputeGeometryChecksum(billboard);
        if (geometryChecksum != entry.geometryChecksum)
        {
            if (entry.fence != 0)
            {
                GetGfxDevice().WaitOnCPUFence(entry.fence);
                entry.fence = 0;
            }
            if (entry.mesh != nullptr)
                DestroyIfAlive(entry.mesh, entry.meshID);
            int slot = 0;
            while (slot < (int)batch.slots.size() && batch.slots[(size_t)slot] != &entry)
                ++slot;
            entry.mesh = CreateBillboardMesh(billboard, slot);
            entry.meshID = entry.mesh->GetInstanceID();
            entry.geometryChecksum = geometryChecksum;
            changed = true;
        }
        if (changed)
        {
            if (entry.fence != 0)
            {
                GetGfxDevice().WaitOnCPUFence(entry.fence);
                entry.fence = 0;
            }
            entry.shape = billboard;
        }
    }
    m_LastFaceCameraPosition = faceCamera;
}

bool BillboardBatchManager::MakeTempProperties(MaterialPropertyBlock& block,
                                               const BillboardCameraView& camera, PPtr<BillboardAsset> asset,
                                               float x, float y, float z, float w)
{
    block.Clear();
    BillboardAsset* resolved = dynamic_cast<BillboardAsset*>(ResolveObject(asset.GetInstanceID()));
    if (resolved == nullptr)
        return false;
    OrvexPropertySheet sheet;
    int image = 0;
    FillBatchProperties(sheet, resolved->GetBillboard(), 0, image);
    for (const OrvexPropertySheet::ColorMap::value_type& entry : sheet.m_Colors)
        block.AddPropertyVector(entry.first,
                                Vector4f(entry.second.r, entry.second.g, entry.second.b, entry.second.a));
    block.AddPropertyVector(m_Names->instanceData, Vector4f(x, y, z, w));
    FillCameraProperties(block, camera);
    block.ComputeHash();
    return true;
}

// Batches ----------------------------------------------------------------------------------------------

bool BillboardBatchManager::BeginBatch(Material* material, const ChannelAssigns& channels)
{
    if (material == nullptr)
        return false;
    for (BillboardBatch* batch : m_Batches)
    {
        if (batch->material == material || batch->intermediateMaterial == material)
        {
            m_CurrentBatch = batch;
            m_CurrentChannels = channels;
            m_InstanceWords.clear_dealloc();
            m_QueuedVertexCount = m_QueuedIndexCount = 0;
            return true;
        }
    }
    return false;
}

void BillboardBatchManager::AddBatchInstance(PPtr<BillboardAsset> asset, const Vector3f& position, float x,
                                             float y, float z, float w)
{
    if (m_CurrentBatch == nullptr)
        return;
    const int instanceID = asset.GetInstanceID();
    const dynamic_array<BillboardAssetData*>& slots = m_CurrentBatch->slots;
    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        const BillboardAssetData* entry = slots[slot];
        if (entry == nullptr || entry->instanceID != instanceID)
            continue;
        InstanceWords words;
        words.position[0] = position.x;
        words.position[1] = position.y;
        words.position[2] = position.z;
        words.slotWord = (UInt32)slot << 24;
        words.values[0] = x;
        words.values[1] = y;
        words.values[2] = z;
        words.values[3] = w;
        const size_t at = m_InstanceWords.size();
        m_InstanceWords.resize_uninitialized(at + kWordsPerInstance);
        memcpy(&m_InstanceWords[at], &words, sizeof(words));
        m_QueuedVertexCount += (unsigned)entry->shape.vertices.size();
        m_QueuedIndexCount += (unsigned)entry->shape.indices.size();
        return;
    }
}

void BillboardBatchManager::EndBatchAndSubmit()
{
    if (m_CurrentBatch != nullptr && !m_InstanceWords.empty())
    {
        GfxDevice& device = GetGfxDevice();
        const UInt32 fence = device.GetNextCPUFence();
        const Billboard* shapes[kMaxSlots] = {};
        const dynamic_array<BillboardAssetData*>& slots = m_CurrentBatch->slots;
        for (size_t slot = 0; slot < slots.size() && slot < (size_t)kMaxSlots; ++slot)
        {
            BillboardAssetData* entry = slots[slot];
            if (entry == nullptr || entry->referenceCount <= 0)
                continue;
            shapes[slot] = &entry->shape;
            entry->fence = fence;
        }
        VertexDeclaration* declaration = GetBillboardVertexDeclaration(m_CurrentChannels.GetSourceMap());
        if (device.BeginDynamicBatching(m_CurrentChannels, kBillboardVertexChannels,
                                        (unsigned)gBillboardVertexStride, declaration, m_QueuedVertexCount,
                                        m_QueuedIndexCount, kPrimitiveTriangles))
        {
            // The 32-bit words travel as the device's float words; the slot word keeps its bits.
            device.DynamicBatchBillboards(shapes, kMaxSlots, reinterpret_cast<float*>(m_InstanceWords.data()),
                                          (int)m_InstanceWords.size());
            device.EndDynamicBatching(kTransformTypeNoScale);
        }
        // Inserted even when nothing was drawn: the shapes above wait on this fence.
        device.InsertCPUFence();
    }
    m_CurrentBatch = nullptr;
    m_CurrentChannels = ChannelAssigns();
    m_InstanceWords.clear_dealloc();
    m_QueuedVertexCount = m_QueuedIndexCount = 0;
}

int BillboardBatchManager::TransformBillboards(void* vertexOut, UInt16* indexOut, int baseVertex,
                                               const Billboard* const* shapes, int shapeCount,
                                               const float* words, int wordCount, int& vertexCount,
                                               int& indexCount)
{
    // Counted in locals: the stores below could alias the callers' counters, which would keep
    // them in memory.
    int indicesWritten = 0;
    const int instances = wordCount > 0 ? wordCount / kWordsPerInstance : 0;
    BillboardVertex* vertex = static_cast<BillboardVertex*>(vertexOut);
    UInt16* index = indexOut;
    int base = baseVertex;
    int taken = 0;
    for (int i = 0; i < instances; ++i)
    {
        const float* instanceWords = words + (size_t)i * kWordsPerInstance;
        UInt32 slotWord;
        memcpy(&slotWord, instanceWords + 3, 4);
        const int slot = (int)(slotWord >> 24);
        const Billboard* shape = slot < shapeCount && shapes != nullptr ? shapes[slot] : nullptr;
        if (shape == nullptr)
            continue;
        const UInt16* source = shape->indices.data();
        const size_t indices = shape->indices.size();
        // Two at a time as one word, the base added to both halves: the batch's indices stay
        // below 65536, so no half carries into the other.
        const UInt32 bases = ((UInt32)base & 0xFFFFu) * 0x10001u;
        size_t k = 0;
#if defined(__SSE2__)
        const __m128i baseHalves = _mm_set1_epi32((int)bases);
        for (; k + 4 <= indices; k += 4)
        {
            const __m128i quad = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + k));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(index + k), _mm_add_epi16(quad, baseHalves));
        }
#endif
        for (; k + 2 <= indices; k += 2)
        {
            UInt32 pair;
            memcpy(&pair, source + k, 4);
            pair += bases;
            memcpy(index + k, &pair, 4);
        }
        if (k < indices)
            index[k] = (UInt16)(source[k] + base);
        index += indices;
        indicesWritten += (int)indices;

        // The slot sits in the colour's alpha: r and b of the word's bytes trade places.
        const UInt32 color =
            (slotWord & 0xFF00FF00u) | ((slotWord & 0xFFu) << 16) | ((slotWord >> 16) & 0xFFu);
        const Vector2f* outline = shape->vertices.data();
        const size_t count = shape->vertices.size();
#if defined(__SSE2__)
        // The colour goes in as two halves, straight from registers.
        __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(instanceWords));
        head = _mm_insert_epi16(head, (int)(color & 0xFFFFu), 6);
        head = _mm_insert_epi16(head, (int)(color >> 16), 7);
        const __m128 positionColor = _mm_castsi128_ps(head);
        const __m128 values = _mm_loadu_ps(instanceWords + 4);
        const __m128 lastValues = _mm_movehl_ps(values, values);
        // Two vertices are 80 bytes, five stores: three of them the same for every pair of the
        // instance, two carrying the corners. Stores, not instructions, bound this loop.
        const __m128 lastValuesPosition = _mm_shuffle_ps(values, positionColor, _MM_SHUFFLE(1, 0, 3, 2));
        size_t v = 0;
        for (; v + 2 <= count; v += 2, vertex += 2)
        {
            float* out = reinterpret_cast<float*>(vertex);
            const __m128 corners = _mm_loadu_ps(&outline[v].x);
            _mm_storeu_ps(out, positionColor);
            _mm_storeu_ps(out + 4, _mm_movelh_ps(corners, values));
            _mm_storeu_ps(out + 8, lastValuesPosition);
            _mm_storeu_ps(out + 12, _mm_shuffle_ps(positionColor, corners, _MM_SHUFFLE(3, 2, 3, 2)));
            _mm_storeu_ps(out + 16, values);
        }
        // Each vertex left is three stores: position and colour, the corner with the first two
        // instance values, the last two.
        for (; v < count; ++v, ++vertex)
        {
            float* out = reinterpret_cast<float*>(vertex);
            const __m128 corner = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&outline[v])));
            _mm_storeu_ps(out, positionColor);
            _mm_storeu_ps(out + 4, _mm_movelh_ps(corner, values));
            _mm_storel_pi(reinterpret_cast<__m64*>(out + 8), lastValues);
        }
#else
        InstanceWords instance;
        memcpy(&instance, instanceWords, sizeof(instance));
        for (size_t v = 0; v < count; ++v, ++vertex)
        {
            vertex->position[0] = instance.position[0];
            vertex->position[1] = instance.position[1];
            vertex->position[2] = instance.position[2];
            vertex->color = color;
            vertex->texcoord[0] = outline[v].x;
            vertex->texcoord[1] = outline[v].y;
            vertex->instance[0] = instance.values[0];
            vertex->instance[1] = instance.values[1];
            vertex->instance[2] = instance.values[2];
            vertex->instance[3] = instance.values[3];
        }
#endif
        base += (int)count;
        ++taken;
    }
    vertexCount = base - baseVertex;
    indexCount = indicesWritten;
    return taken;
}

VertexDeclaration* BillboardBatchManager::GetBillboardVertexDeclaration(UInt32 shaderChannels)
{
    static VertexChannelsInfo s_Channels;
    if (gBillboardVertexStride == 0)
        gBillboardVertexStride = BuildSingleStreamChannelInfo(kBillboardVertexChannels,
                                                              BillboardChannelsLayout(), s_Channels.channels);
    // Asked of the format manager each time: it may have been made again since.
    gBillboardVertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(s_Channels);
    return gBillboardVertexFormat->GetVertexDeclaration(shaderChannels);
}

// The instance ---------------------------------------------------------------------------------------------

void InitializeBillboardBatchManager()
{
    if (s_billboardBatchManager == nullptr)
        s_billboardBatchManager = ORVEX_NEW(BillboardBatchManager, kMemTerrain)();
}

void DestroyBillboardBatchManager()
{
    ORVEX_DELETE(s_billboardBatchManager, kMemTerrain);
    s_billboardBatchManager = nullptr;
}

BillboardBatchManager& GetBillboardBatchManager()
{
    InitializeBillboardBatchManager();
    return *s_billboardBatchManager;
}
