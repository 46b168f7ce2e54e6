#pragma once

// The one owner of what billboard drawing shares between renderers: for every billboard asset in
// use a reference count, a copy of its shape and an outline mesh; for sets of up to four assets
// whose materials agree, a batch whose generated material carries every member's size and image
// rectangles as shader vectors, so that billboards of different assets draw in one dynamic batch.
// Billboard renderers and the terrain's tree billboards register assets here, ask for materials
// and meshes and submit batches. Main thread only; a threaded device reads the shape copies later,
// guarded by the device's CPU fences.

#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <map>

class Mesh;
class MeshVertexFormat;
class OrvexPropertySheet;
class VertexDeclaration;
struct Vector3f;

// What the billboards read of the camera about to render; the camera fills it.
struct BillboardCameraView
{
    UInt32 cullingMask = ~0u;
    Matrix4x4f cameraToWorld = Matrix4x4f::CreateIdentity();
    bool renderImmediateObjects = false;
};

// The billboard vertex: one stream of position, colour (a = slot), texcoord (the outline vertex)
// and texcoord1 (the instance values, four floats).
enum
{
    kBillboardVertexChannels = 0x1d,
};
extern int gBillboardVertexStride;
extern MeshVertexFormat* gBillboardVertexFormat;

class BillboardBatchManager
{
  public:
    enum
    {
        kMaxSlots = 4,
        kMaxImages = 32,
        kWordsPerInstance = 8,
    };
    struct BillboardBatch;
    struct BillboardAssetData
    {
        BillboardAssetData();
        int instanceID = 0;
        int referenceCount = 0; // registrations outstanding; 0 keeps the entry until the next purge
        UInt32 shapeChecksum = 0;
        UInt32 geometryChecksum = 0;
        BillboardBatch* batch = nullptr;
        Billboard shape;      // the copy the dynamic batch reads
        Mesh* mesh = nullptr; // owned: the outline mesh
        int meshID = 0;       // the mesh's, asked without touching a mesh the engine may have destroyed
        UInt32 fence = 0;     // the last submission's CPU fence that read the shape; 0: none
    };
    struct BillboardBatch
    {
        UInt32 hash = 0;
        Orvex::Material* material = nullptr; // owned; handed to billboard renderers
        int materialID = 0;
        bool materialDirty = true;
        Orvex::Material* intermediateMaterial = nullptr; // owned; handed to the terrain
        int intermediateMaterialID = 0;
        bool intermediateDirty = true;
        dynamic_array<BillboardAssetData*> slots; // null after a member left; at most kMaxSlots
        int OccupiedSlotCount() const;
        int ImageCount() const; // over the occupied slots
    };

    BillboardBatchManager();
    ~BillboardBatchManager();
    BillboardBatchManager(const BillboardBatchManager&) = delete;
    BillboardBatchManager& operator=(const BillboardBatchManager&) = delete;

    // A null reference does nothing (false); otherwise one more registration, batched when the
    // asset and its material resolve.
    bool Register(PPtr<BillboardAsset> asset);
    void Unregister(PPtr<BillboardAsset> asset);

    // Null when the asset has no entry or is not batched; rebuilt first when dirty.
    Orvex::Material* GetMaterial(PPtr<BillboardAsset> asset);
    Orvex::Material* GetMaterialIntermediate(PPtr<BillboardAsset> asset);
    Mesh* GetMesh(PPtr<BillboardAsset> asset) const;

    // False when the material is none of a batch's; then no instances may be added.
    bool BeginBatch(Orvex::Material* material, const ChannelAssigns& channels);
    // An asset that occupies no slot of the current batch adds nothing.
    void AddBatchInstance(PPtr<BillboardAsset> asset, const Vector3f& position, float x, float y, float z,
                          float w);
    // Draws the queued instances in one dynamic batch and fences the shapes it read.
    void EndBatchAndSubmit();

    // Called last when a camera sets up its shader properties: drops unused assets, follows edited
    // assets and materials, and publishes the camera's billboard orientation.
    void BeforeRender(const BillboardCameraView& camera);
    const MaterialPropertyBlock& GetCameraProperties() const { return m_CameraProperties; }
    // One asset's batch vectors, "_InstanceData" and the camera's vectors, for drawing it alone.
    // False, with the block empty, when the asset does not resolve.
    bool MakeTempProperties(MaterialPropertyBlock& block, const BillboardCameraView& camera,
                            PPtr<BillboardAsset> asset, float x, float y, float z, float w);

    // The flag has no effect.
    void PurgeUnreferencedBillboardAssets(bool unused = false);
    void RearrangeBatchesIfAssetChanged();

    // The device's dynamic-batch writer: indices, then 40-byte vertices of every instance (eight
    // words each) from the shape its slot word selects. Instances naming no shape are skipped.
    // Returns the instances taken.
    static int TransformBillboards(void* vertexOut, UInt16* indexOut, int baseVertex,
                                   const Billboard* const* shapes, int shapeCount, const float* words,
                                   int wordCount, int& vertexCount, int& indexCount);
    static VertexDeclaration* GetBillboardVertexDeclaration(UInt32 shaderChannels);
    void FillCameraProperties(MaterialPropertyBlock& block, const BillboardCameraView& camera) const;
    // The material's CRC with its 41 billboard vectors zeroed first, on the material itself; 0 for
    // none.
    UInt32 ComputeBillboardMaterialHash(Orvex::Material* material) const;

    // "_InstanceData", shared with the terrain.
    const Glintwork::FastPropertyName& GetInstanceDataName() const;

    // Inspection.
    int GetBatchCount() const { return (int)m_Batches.size(); }
    const BillboardBatch& GetBatch(int index) const { return *m_Batches[(size_t)index]; }
    const BillboardAssetData* FindAssetData(int instanceID) const;
    int GetAssetCount() const { return (int)m_Assets.size(); }

  private:
    struct PropertyNames;
    bool Batch(BillboardAssetData& entry);
    void Unbatch(BillboardAssetData& entry);
    void EraseEntry(std::map<int, BillboardAssetData*>::iterator it);
    Mesh* CreateBillboardMesh(const Billboard& shape, int slot) const;
    void UpdateBatchMaterial(BillboardBatch& batch, Orvex::Material*& material, int& materialID) const;
    Orvex::Material* GetBatchMaterial(PPtr<BillboardAsset> asset, bool intermediate);
    void FillBatchProperties(OrvexPropertySheet& sheet, const Billboard& shape, int slot, int& image) const;
    void DestroyBatch(BillboardBatch* batch);

    std::map<int, BillboardAssetData*> m_Assets; // by asset instance ID
    dynamic_array<BillboardBatch*> m_Batches;    // in creation order
    bool m_LastFaceCameraPosition = false;
    BillboardBatch* m_CurrentBatch = nullptr; // between BeginBatch and EndBatchAndSubmit
    ChannelAssigns m_CurrentChannels;
    dynamic_array<UInt32> m_InstanceWords; // eight per queued instance
    unsigned m_QueuedVertexCount = 0;
    unsigned m_QueuedIndexCount = 0;
    MaterialPropertyBlock m_CameraProperties;
    PropertyNames* m_Names;
};

void InitializeBillboardBatchManager();
void DestroyBillboardBatchManager();
// Made on first use when start-up has not made it (tests that skip the runtime start).
BillboardBatchManager& GetBillboardBatchManager();
