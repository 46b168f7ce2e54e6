/*
 * Draws one billboard per renderer with mesh and material borrowed from the billboard batch
 * manager. Entering the scene registers the asset, each renderer update fetches the manager's
 * current material and mesh into a cache, and drawing reads only that cache. A lone billboard goes
 * through Render with its instance values in a property block; several go through RenderMultiple,
 * which cuts the list into runs that SubmitRun hands to the manager as one dynamic batch each. The
 * end of the code registers the billboard classes and gives the graphics device the manager's
 * vertex writer.
 */
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Math/FloatConversion.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"

#include <cmath>

namespace
{
// One dynamic batch takes at most this many vertices and indices.
const unsigned kBillboardRunMaxVertices = 65535;
const unsigned kBillboardRunMaxIndices = 32000;

// Looks among the loaded objects first and reads from the persistent manager only when the ID is
// not in memory, so a call can load the asset. ID 0, an object that cannot be read and an object
// of another class all give null.
BillboardAsset* ResolveBillboardAsset(PPtr<BillboardAsset> asset)
{
    const int instanceID = asset.GetInstanceID();
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return dynamic_cast<BillboardAsset*>(object);
}

// Gives null for a null pointer or a renderer of another class, so callers test the result before
// using it.
BillboardRenderer* AsBillboardRenderer(BaseRenderer* renderer)
{
    return dynamic_cast<BillboardRenderer*>(renderer);
}
} // namespace

BillboardRenderer::BillboardRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererBillboard, label, mode)
{
    m_CastShadows = 0;
    m_ReceiveShadows = 0;
    m_LightProbeUsage = 0;
    m_ReflectionProbeUsage = 0;
}

BillboardRenderer::~BillboardRenderer() {}

// Built from the stored ID, so the cached material pointer is not touched here. The ID is 0 while
// nothing is cached.
PPtr<Orvex::Material> BillboardRenderer::GetMaterial(int) const
{
    return PPtr<Orvex::Material>(m_BatchMaterialID);
}

// The IDs are taken here, while the pointers are fresh from the manager. Later checks can then use
// the ID alone, without reading an object that may be gone. Pointer and ID must change together,
// so set them only through this method.
void BillboardRenderer::SetCachedBatchData(Orvex::Material* material, Mesh* mesh)
{
    m_BatchMaterial = material;
    m_BillboardMesh = mesh;
    m_BatchMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    m_BillboardMeshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
}

Mesh* BillboardRenderer::GetLiveBillboardMesh() const
{
    // Looks the ID up and compares addresses without dereferencing the cached pointer. A destroyed
    // mesh no longer resolves to the same address, and the caller gets null.
    if (m_BillboardMesh == nullptr || Object::IDToPointer(m_BillboardMeshID) != m_BillboardMesh)
        return nullptr;
    return m_BillboardMesh;
}

// Registration ------------------------------------------------------------------------------------------

void BillboardRenderer::Register()
{
    // The cache is cleared because it may belong to the previous asset. Until UpdateRenderer fills
    // it again, AllowsBatching is false and Render draws nothing.
    GetBillboardBatchManager().Register(m_Billboard);
    SetCachedBatchData(nullptr, nullptr);
}

void BillboardRenderer::Unregister()
{
    GetBillboardBatchManager().Unregister(m_Billboard);
    SetCachedBatchData(nullptr, nullptr);
}

void BillboardRenderer::SetBillboard(PPtr<BillboardAsset> asset)
{
    if (asset.GetInstanceID() == m_Billboard.GetInstanceID())
        return;
    // The old registration must be released before m_Billboard changes, because Unregister names
    // the asset through that field. Swapped, the new asset would lose a reference and the old one
    // would keep its own.
    if (m_Registered)
        Unregister();
    m_Billboard = asset;
    if (m_Registered)
        Register();
    // The bounds follow the asset's size.
    BoundsChanged();
}

void BillboardRenderer::AddToScene()
{
    Renderer::AddToScene();
    // The scene handle is tested after the base call, so registration happens only if the renderer
    // really has a place in the scene. The flag keeps a repeated call from adding a second
    // reference for the same renderer.
    if (GetSceneHandle() != -1 && !m_Registered)
    {
        Register();
        m_Registered = true;
    }
}

void BillboardRenderer::RemoveFromScene()
{
    Renderer::RemoveFromScene();
    // Mirrors AddToScene: the reference is given back once the handle is -1, and only if one was
    // taken.
    if (GetSceneHandle() == -1 && m_Registered)
    {
        Unregister();
        m_Registered = false;
    }
}

void BillboardRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    if (m_Registered)
    {
        BillboardBatchManager& manager = GetBillboardBatchManager();
        // The manager rebuilds a dirty batch material inside this call, so the pointer can differ
        // from the last update's and is fetched anew each time.
        Orvex::Material* material = manager.GetMaterial(m_Billboard);
        SetCachedBatchData(material, manager.GetMesh(m_Billboard));
        // Examined again at every renderer update while active: the manager's data may change.
        Orvex::GameObject* go = GetGameObjectPtr();
        UpdateManagerState(go != nullptr && go->IsActive());
    }
    else
        SetCachedBatchData(nullptr, nullptr);
}

// Bounds and placement -------------------------------------------------------------------------------------

void BillboardRenderer::UpdateLocalAABB()
{
    AABB& local = m_TransformInfo.localAABB;
    const BillboardAsset* asset = ResolveBillboardAsset(m_Billboard);
    if (asset == nullptr)
    {
        local = AABB::zero;
        return;
    }
    // With bottom -1, height 10 and width 4 the centre is at y = 4 and the extents are 2, 5, 5, so
    // the box spans -1 to 9 vertically.
    const Billboard& billboard = asset->GetBillboard();
    // The depth extent is half the height: the billboard turns about the vertical axis.
    local = AABB(Vector3f(0.0f, billboard.bottom + billboard.height * 0.5f, 0.0f),
                 Vector3f(billboard.width * 0.5f, billboard.height * 0.5f, billboard.height * 0.5f));
}

void BillboardRenderer::UpdateTransformInfo()
{
    Renderer::UpdateTransformInfo();
    Matrix4x4f& world = m_TransformInfo.worldMatrix;
    // Scale and rotation are read again only after the transform changed; otherwise the earlier
    // instance values stay. A refresh also sets the wind phase back to 0, so SetWindPhase has to
    // come after it.
    if (m_TransformDirty)
    {
        Transform& transform = GetTransform();
        const Vector3f scale = transform.GetWorldScaleLossy();
        m_InstanceData.x = scale.x;
        m_InstanceData.y = scale.y;
        const float yaw = QuaternionToEuler(transform.GetRotation()).y;
        // Wraps the angle into one turn: a yaw of -pi/2 gives floor(-0.25) = -1, and subtracting
        // -2 pi leaves 3 pi/2.
        m_InstanceData.z = yaw - kTwoPI * std::floor(yaw / kTwoPI);
        m_InstanceData.w = 0.0f;
    }
    // The shader turns and scales the billboard: the bounds and the matrix only move it.
    const Vector3f position(world[12], world[13], world[14]);
    // The position was copied out first because this call rewrites the matrix it came from. The
    // world bounds below depend on the rewritten matrix, so they come last.
    world.SetTranslate(position);
    m_TransformInfo.transformType = 0;
    TransformAABB(m_TransformInfo.localAABB, world, m_TransformInfo.worldAABB);
}

// Drawing ------------------------------------------------------------------------------------------------

void BillboardRenderer::Render(int, const ChannelAssigns& channels)
{
    Mesh* mesh = GetLiveBillboardMesh();
    if (m_BatchMaterial == nullptr || mesh == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    BillboardBatchManager& manager = GetBillboardBatchManager();
    const MaterialPropertyBlock& camera = manager.GetCameraProperties();
    device.SetMaterialProperties(camera);
    // The pointer comparison avoids setting the camera's block a second time when it is also the
    // custom block.
    if (m_CustomProperties != nullptr && m_CustomProperties != &camera)
        device.SetMaterialProperties(*m_CustomProperties);
    MaterialPropertyBlock instance;
    instance.AddPropertyVector(manager.GetInstanceDataName(), m_InstanceData);
    instance.ComputeHash();
    device.SetMaterialProperties(instance);
    DrawUtil::DrawMeshRaw(channels, *mesh, 0, GetInstanceID());
}

void BillboardRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    const BatchInstanceData* instances = data.instances;
    const int count = data.count;
    if (instances == nullptr || count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const MaterialPropertyBlock& camera = GetBillboardBatchManager().GetCameraProperties();
    device.SetMaterialProperties(camera);
    const BaseRenderer* first = instances[0].renderer;
    // The first renderer's custom properties serve the whole list; those of later renderers are
    // not looked at.
    if (first != nullptr && first->m_CustomProperties != nullptr && first->m_CustomProperties != &camera)
        device.SetMaterialProperties(*first->m_CustomProperties);

    const BatchInstanceData* runStart = instances;
    unsigned vertices = 0, indices = 0;
    for (int i = 0; i < count; ++i)
    {
        const BillboardRenderer* renderer = AsBillboardRenderer(instances[i].renderer);
        const Mesh* mesh = renderer != nullptr ? renderer->GetLiveBillboardMesh() : nullptr;
        const unsigned meshVertices = mesh != nullptr ? mesh->GetVertexCount() : 0;
        const unsigned meshIndices = mesh != nullptr ? mesh->GetTotalIndexCount() : 0;
        // The test comes before the instance is counted, so the one that would overflow opens the
        // next run. With outlines of 8 vertices and 18 indices, 1777 instances use 31986 indices;
        // the next would reach 32004 and starts a new run.
        if (vertices + meshVertices > kBillboardRunMaxVertices ||
            indices + meshIndices > kBillboardRunMaxIndices)
        {
            SubmitRun(runStart, instances + i, channels);
            runStart = instances + i;
            vertices = indices = 0;
        }
        vertices += meshVertices;
        indices += meshIndices;
    }
    // Submits what remains after the last cut.
    SubmitRun(runStart, instances + count, channels);
}

void BillboardRenderer::SubmitRun(const BatchInstanceData* begin, const BatchInstanceData* end,
                                  const ChannelAssigns& channels)
{
    // A run is empty when the very first instance already exceeds a limit, since the cut then
    // falls at the start of the list.
    if (begin == end)
        return;
    const BillboardRenderer* head = AsBillboardRenderer(begin->renderer);
    if (head == nullptr)
        return;
    Orvex::Material* material = head->GetMaterial(0);
    BillboardBatchManager& manager = GetBillboardBatchManager();
    // When the manager does not know the material, no batch is open, so neither AddBatchInstance
    // nor EndBatchAndSubmit may follow.
    if (!manager.BeginBatch(material, channels))
        return;
    for (const BatchInstanceData* instance = begin; instance != end; ++instance)
    {
        const BillboardRenderer* renderer = AsBillboardRenderer(instance->renderer);
        if (renderer == nullptr)
            continue;
        // Elements 12 to 14 hold the matrix's translation; rotation and scale travel in the
        // instance values instead.
        const Vector3f position(instance->xform[12], instance->xform[13], instance->xform[14]);
        const Vector4f& data = renderer->m_InstanceData;
        manager.AddBatchInstance(renderer->m_Billboard, position, data.x, data.y, data.z, data.w);
    }
    manager.EndBatchAndSubmit();
}

// Serialization
// ----------------------------------------------------------------------------------------------

template <class TransferFunction> void BillboardRenderer::Transfer(TransferFunction& transfer)
{
    // The base fields go first. One function serves reading and writing, so changing the order or
    // the name changes the serialized layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_Billboard, "m_Billboard");
}

// Defines one override and instantiates Transfer for the same type, since the template's body is
// visible only here. Each override declared in the header needs its line below, or linking fails.
#define ORVEX_BILLBOARDRENDERER_REDIRECT(TransferType)                                                       \
    void BillboardRenderer::VirtualRedirectTransfer(TransferType& transfer)                                  \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void BillboardRenderer::Transfer<TransferType>(TransferType&);
ORVEX_BILLBOARDRENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_BILLBOARDRENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_BILLBOARDRENDERER_REDIRECT(RemapPPtrTransfer)
ORVEX_BILLBOARDRENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_BILLBOARDRENDERER_REDIRECT(SafeBinaryRead)
ORVEX_BILLBOARDRENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_BILLBOARDRENDERER_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(BillboardRenderer, "BillboardRenderer", true)

// Registration and slots ------------------------------------------------------------------------------------

namespace
{
void RegisterClass_BillboardAssetReal()
{
    RegisterInitializeClassCallback(BillboardAsset::GetClassIDStatic(), BillboardAsset::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_BillboardRendererReal()
{
    RegisterInitializeClassCallback(BillboardRenderer::GetClassIDStatic(), BillboardRenderer::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

// Adapts the device's hook signature to the manager's writer, which takes the same values in
// another order and returns the number of instances taken instead of writing it through a
// reference.
void TransformBillboardsForDevice(const Billboard* const* billboards, int count, float* words, int wordCount,
                                  void* vertices, UInt16* indices, int vertexBase, int& verticesWritten,
                                  int& indicesWritten, int& billboardsTaken)
{
    billboardsTaken = BillboardBatchManager::TransformBillboards(
        vertices, indices, vertexBase, billboards, count, words, wordCount, verticesWritten, indicesWritten);
}
} // namespace

void InstallBillboardClasses()
{
    g_RegisterClassBillboardAsset = RegisterClass_BillboardAssetReal;
    g_RegisterClassBillboardRenderer = RegisterClass_BillboardRendererReal;
    // The current hooks are copied, one entry is replaced and the set is stored back, so the other
    // services stay installed.
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.transformBillboards = TransformBillboardsForDevice;
    SetGfxDeviceServiceHooks(&hooks);
}
