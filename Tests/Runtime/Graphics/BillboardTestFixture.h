/*
 * Gives the billboard tests a device that records what is asked of it and a fixture that builds
 * the objects they draw. The device notes the dynamic-batch calls and then hands them to
 * GfxDevice, so the base's batching still runs. SetUp installs the device, the caps and the
 * quality settings before a test makes its objects, and TearDown drops the batch manager while the
 * device is still there. The static makers fill in fixed sizes and patterns that the tests expect
 * back.
 */
#pragma once

// Billboard assets, materials and renderers over the registered classes, drawn on a recording
// device that counts CPU fences and logs the dynamic-batch calls with their counts. A fresh batch
// manager per test.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Graphics/Mesh/DeclarationRecordingDevice.h"

#include <string>
#include <vector>

// Fences and SetMaterialProperties are recorded without being passed on to a base class. The log
// is inherited, so the calls noted here and those noted by the parent keep one common order.
class BillboardFenceDevice : public DeclarationRecordingDevice
{
  public:
    UInt32 InsertCPUFence() override
    {
        log.push_back("InsertCPUFence");
        // Numbers start at 1, since the counter is raised before it is returned. GetNextCPUFence
        // gives the number the next insert will return without using it up.
        return ++fences;
    }
    UInt32 GetNextCPUFence() override { return fences + 1; }
    void WaitOnCPUFence(UInt32 fence) override { waited.push_back(fence); }
    bool BeginDynamicBatching(const ChannelAssigns& channels, unsigned int available, unsigned int stride,
                              VertexDeclaration* declaration, unsigned long maxVertices,
                              unsigned long maxIndices, GfxPrimitiveType topology) override
    {
        log.push_back("BeginDynamicBatching");
        // Stride and channels hold the latest batch, while the vertex and index limits gather one
        // entry per batch.
        batchStride = stride;
        batchChannels = available;
        batchVertices.push_back(maxVertices);
        batchIndices.push_back(maxIndices);
        return GfxDevice::BeginDynamicBatching(channels, available, stride, declaration, maxVertices,
                                               maxIndices, topology);
    }
    void DynamicBatchBillboards(const Billboard* const* shapes, int count, float* words,
                                int wordCount) override
    {
        log.push_back("DynamicBatchBillboards");
        batchWordCounts.push_back(wordCount);
        GfxDevice::DynamicBatchBillboards(shapes, count, words, wordCount);
    }
    void EndDynamicBatching(TransformType type) override
    {
        log.push_back("EndDynamicBatching");
        GfxDevice::EndDynamicBatching(type);
    }
    void SetMaterialProperties(const MaterialPropertyBlock& block) override
    {
        log.push_back("SetMaterialProperties");
        // push_back stores a copy, so a test can look at the block after the caller has gone on to
        // set another.
        blocks.push_back(block);
    }
    std::vector<std::string> Calls(const std::vector<std::string>& names) const
    {
        // Keeps the log's order and its repeats, so a sequence can be compared directly: a log of
        // A, B, A filtered for A gives A twice.
        std::vector<std::string> out;
        for (const std::string& call : log)
            for (const std::string& name : names)
                if (call == name)
                    out.push_back(call);
        return out;
    }

    UInt32 fences = 0;
    std::vector<UInt32> waited;
    unsigned batchStride = 0, batchChannels = 0;
    std::vector<unsigned long> batchVertices, batchIndices;
    std::vector<int> batchWordCounts;
    std::vector<MaterialPropertyBlock> blocks;
};

class BillboardTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Device = ORVEX_NEW(BillboardFenceDevice, kMemGfxDevice)();
        // m_Device only borrows the device from here on. DestroyGfxDevice() in TearDown removes
        // it, and the pointer must not be used after that.
        SetGfxDevice(m_Device);
        gGraphicsCaps.vertexStreamCapsMask = 0;
        DestroyBillboardBatchManager();
        // The loaded quality settings, on their default "Good" level.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, ProduceNew(QualitySettings::GetClassIDStatic()));
        // Needs the quality settings put into the context just above, because it writes to them.
        SetBillboardsFaceCameraPosition(false);
    }
    void TearDown() override
    {
        DestroyBillboardBatchManager();
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
        RegisteredClassesTest::TearDown();
    }

    static BillboardBatchManager& Manager() { return GetBillboardBatchManager(); }
    static Orvex::Material& NewMaterial(float tag = 0.0f)
    {
        Orvex::Material& material =
            *static_cast<Orvex::Material*>(ProduceNew(Orvex::Material::GetClassIDStatic()));
        // A saved value that tells materials apart.
        Glintwork::FastPropertyName name;
        name.Init("_BillboardTestTag");
        material.GetWritableSavedProperties().m_Floats[name] = tag;
        return material;
    }
    // A quad outline (or vertexCount vertices with the given indices) and images rectangles.
    static BillboardAsset& NewAsset(const char* name, int images, Orvex::Material* material,
                                    int vertexCount = 4, std::vector<UInt16> indices = {0, 1, 2, 0, 2, 3})
    {
        BillboardAsset& asset = *static_cast<BillboardAsset*>(ProduceNew(BillboardAsset::GetClassIDStatic()));
        asset.SetName(name);
        Billboard& b = asset.GetBillboardForEdit();
        b.width = 2.0f;
        b.bottom = 1.0f;
        b.height = 4.0f;
        for (int i = 0; i < images; ++i)
        {
            // Image i starts 0.1 further along and the odd images are marked as rotated, so
            // entries can be told apart.
            b.imageTexCoords.push_back(Vector4f(0.1f * (float)i, 0.0f, 0.1f, 0.5f));
            b.rotated.push_back((UInt8)(i % 2));
        }
        // The corners repeat every four vertices: 0 to 3 give (0, 0), (1, 0), (0, 1) and (1, 1),
        // and 4 starts again at (0, 0). A large count thus raises the vertex load without adding
        // new positions.
        for (int v = 0; v < vertexCount; ++v)
            b.vertices.push_back(Vector2f((float)(v % 2), (float)(v / 2 % 2)));
        // The indices are stored unchecked, which lets a test build an asset with an index out of
        // range.
        b.indices.assign(indices.data(), indices.data() + indices.size());
        b.material = PPtr<Orvex::Material>(material);
        return asset;
    }
    static BillboardRenderer& NewRenderer(BillboardAsset* asset)
    {
        Orvex::GameObject& go = CreateGameObject("Billboard", "Transform", "BillboardRenderer", nullptr);
        BillboardRenderer& renderer = *static_cast<BillboardRenderer*>(
            go.QueryComponentImplementation(BillboardRenderer::GetClassIDStatic()));
        // A null asset is allowed and gives a renderer without a billboard. Registration waits for
        // the next renderer update.
        renderer.SetBillboard(PPtr<BillboardAsset>(asset));
        return renderer;
    }
    static BillboardCameraView CameraLooking(const Vector3f& thirdColumn, UInt32 mask = ~0u)
    {
        BillboardCameraView view;
        view.cullingMask = mask;
        // The third column is the one part of the matrix written here; the rest keeps what the
        // view was constructed with.
        view.cameraToWorld.Get(0, 2) = thirdColumn.x;
        view.cameraToWorld.Get(1, 2) = thirdColumn.y;
        view.cameraToWorld.Get(2, 2) = thirdColumn.z;
        return view;
    }
    static void SetBillboardsFaceCameraPosition(bool enabled)
    {
        GetQualitySettings().SetBillboardsFaceCameraPosition(enabled);
    }

    BillboardFenceDevice* m_Device = nullptr;
};
