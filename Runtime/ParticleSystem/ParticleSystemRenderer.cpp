#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cstring>

namespace
{
ParticleSystemRenderer* AsParticleRenderer(void* receiver)
{
    return static_cast<ParticleSystemRenderer*>(static_cast<Orvex::Component*>(receiver));
}

void RendererDidDeleteMeshHandler(void* receiver, int, MessageData& data)
{
    AsParticleRenderer(receiver)->OnDidDeleteMesh(static_cast<Mesh*>(data.GetData<Object*>()));
}

void RendererDidModifyMeshHandler(void* receiver, int, MessageData&)
{
    AsParticleRenderer(receiver)->OnDidModifyMesh();
}

// A missing object or one of another class is no mesh.
Mesh* ResolveMesh(PPtr<Mesh> reference)
{
    return dynamic_cast<Mesh*>(static_cast<Object*>(PPtr<Object>(reference.GetInstanceID())));
}

// The first submesh's triangle-list indices; false when one of them names no vertex.
bool ExtractTriangleList(const Mesh& mesh, dynamic_array<UInt16>& out)
{
    const SubMesh& sub = mesh.GetSubMesh(0);
    const UInt16* indices = mesh.GetSubMeshBuffer16(0);
    const int count = indices != nullptr ? (int)sub.indexCount : 0;
    if (sub.topology == kPrimitiveTriangles)
    {
        out.reserve((size_t)count);
        out.resize_uninitialized((size_t)count);
        if (count != 0)
            memcpy(out.data(), indices, (size_t)count * sizeof(UInt16));
    }
    else if (sub.topology == kPrimitiveTriangleStrip)
    {
        const int listCount = CountTrianglesInStrip(indices, count) * 3;
        out.reserve((size_t)listCount);
        out.resize_uninitialized((size_t)listCount);
        Destripify(indices, count, out.data(), listCount);
    }
    else
        out.resize_uninitialized(0);
    const unsigned vertexCount = mesh.GetVertexCount();
    for (UInt16 index : out)
        if (index >= vertexCount)
            return false;
    return true;
}

bool HasOwnRenderer(const ParticleSystem& system)
{
    return system.GetRenderer() != nullptr;
}

template <class F> void ForEachChildSystem(ParticleSystem& system, F&& f)
{
    Transform* transform = system.GetGameObject().QueryComponentTransform();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (ParticleSystem* childSystem =
                child != nullptr ? child->QueryComponent<ParticleSystem>() : nullptr)
            f(*childSystem);
    }
}

void CombineBoundsInRootSpace(ParticleSystem& system, MinMaxAABB& bounds, bool root,
                              const Vector3f& rootPosition, const Quaternionf& rootRotation)
{
    if (!root && HasOwnRenderer(system))
        return;
    AABB box(system.GetState().minMaxAABB);
    const bool local = system.GetReadOnlyState().moveWithTransform;
    if (root)
    {
        if (!local)
            InverseTransformAABB(AABB(box), rootPosition, rootRotation, box);
        bounds = MinMaxAABB(box);
    }
    else
    {
        // A child's box goes to world space through its own transform (when it simulates locally)
        // and from there into the root renderer's space: it has no renderer of its own to use.
        AABB world = box;
        if (local)
            if (Transform* transform = system.GetGameObject().QueryComponentTransform())
                TransformAABB(box, transform->GetPosition(), transform->GetRotation(), world);
        AABB inRoot;
        InverseTransformAABB(world, rootPosition, rootRotation, inRoot);
        bounds.Encapsulate(MinMaxAABB(inRoot));
    }
    ForEachChildSystem(system, [&](ParticleSystem& child)
                       { CombineBoundsInRootSpace(child, bounds, false, rootPosition, rootRotation); });
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode)
    , m_MeshNodes{MeshUserNode(this), MeshUserNode(this), MeshUserNode(this), MeshUserNode(this)}
{
    for (Mesh*& cached : m_CachedMeshes)
        cached = nullptr;
    Reset();
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() {}

void ParticleSystemRenderer::Reset()
{
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = kSortNone;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalBounds = AABB(Vector3f::zero, Vector3f::zero);
}

void ParticleSystemRenderer::MainThreadCleanup()
{
    for (MeshUserNode& node : m_MeshNodes)
        node.RemoveFromList();
    Super::MainThreadCleanup();
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_NormalDirection =
        m_NormalDirection > 0.0f ? (m_NormalDirection < 1.0f ? m_NormalDirection : 1.0f) : 0.0f;
}

// Mesh caches ------------------------------------------------------------------------------------

void ParticleSystemRenderer::UpdateCachedMesh()
{
    int accepted = 0;
    for (int i = 0; i < kMaxNumParticleMeshes; ++i)
    {
        m_CachedMeshes[i] = nullptr;
        m_MeshNodes[i].RemoveFromList();
        Mesh* mesh = ResolveMesh(m_Mesh[i]);
        if (mesh == nullptr)
            continue;
        if (mesh->GetSubMeshCount() != 1)
        {
            m_CachedMeshIndices[i].resize_uninitialized(0);
            continue;
        }
        // Indices past the mesh's vertices would be read when drawing: such a mesh is not used.
        if (!ExtractTriangleList(*mesh, m_CachedMeshIndices[accepted]))
        {
            m_CachedMeshIndices[accepted].resize_uninitialized(0);
            continue;
        }
        m_CachedMeshes[accepted] = mesh;
        bool listed = false;
        for (int j = 0; j < accepted; ++j)
            listed = listed || m_CachedMeshes[j] == mesh;
        if (!listed)
            mesh->AddObjectUser(m_MeshNodes[accepted]);
        ++accepted;
    }
}

void ParticleSystemRenderer::OnDidDeleteMesh(Mesh* mesh)
{
    for (int i = 0; i < kMaxNumParticleMeshes; ++i)
        if (m_CachedMeshes[i] == mesh)
        {
            m_CachedMeshes[i] = nullptr;
            m_MeshNodes[i].RemoveFromList();
        }
}

Mesh* ParticleSystemRenderer::GetMesh() const
{
    return ResolveMesh(m_Mesh[0]);
}

void ParticleSystemRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh[0] = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

// Bounds, visibility and drawing -----------------------------------------------------------------

void ParticleSystemRenderer::Update(const AABB& localBounds)
{
    m_LocalBounds = localBounds;
    UpdateManagerState(true);
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = m_LocalBounds;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    // The bounds are in the renderer's unscaled space: position and rotation only.
    Transform& transform = GetTransform();
    if (m_TransformDirty)
    {
        m_TransformInfo.worldMatrix = transform.GetLocalToWorldMatrixNoScale();
        m_TransformInfo.transformType = 0;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABB(m_TransformInfo.localAABB, transform.GetPosition(), transform.GetRotation(),
                  m_TransformInfo.worldAABB);
}

void ParticleSystemRenderer::UpdateRenderer()
{
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->QueryComponent<ParticleSystem>() != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    Orvex::GameObject* go = GetGameObjectPtr();
    if (ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr)
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    Orvex::GameObject* go = GetGameObjectPtr();
    if (ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr)
        system->RendererBecameInvisible();
}

void ParticleSystemRenderer::Render(int, const ChannelAssigns&)
{
    Orvex::GameObject* go = GetGameObjectPtr();
    ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
    if (system == nullptr)
        return;
    system->SyncJobs();
    size_t count = 0;
    CalculateTotalParticleCount(count, *system, true);
    // The particle geometry joins here with the drawing.
}

void ParticleSystemRenderer::RenderMultiple(const RenderMultipleMeshData&, const ChannelAssigns&) {}

// Over the attached systems ----------------------------------------------------------------------

void ParticleSystemRenderer::CalculateTotalParticleCount(size_t& count, ParticleSystem& system, bool root)
{
    if (!root && HasOwnRenderer(system))
        return;
    count += system.GetParticleCount();
    ForEachChildSystem(system,
                       [&count](ParticleSystem& child) { CalculateTotalParticleCount(count, child, false); });
}

void ParticleSystemRenderer::SetUsesAxisOfRotationRec(ParticleSystem& system, bool root)
{
    if (!root && HasOwnRenderer(system))
        return;
    system.SetUsesAxisOfRotation();
    ForEachChildSystem(system, [](ParticleSystem& child) { SetUsesAxisOfRotationRec(child, false); });
}

void ParticleSystemRenderer::CombineBoundsRec(ParticleSystem& system, MinMaxAABB& bounds, bool root)
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    if (Transform* transform = system.GetGameObject().QueryComponentTransform())
    {
        position = transform->GetPosition();
        rotation = transform->GetRotation();
    }
    CombineBoundsInRootSpace(system, bounds, root, position, rotation);
}

// Serialization and registration -----------------------------------------------------------------

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

#define ORVEX_PARTICLERENDERER_REDIRECT(TransferType)                                                        \
    void ParticleSystemRenderer::VirtualRedirectTransfer(TransferType& transfer)                             \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ParticleSystemRenderer::Transfer<TransferType>(TransferType&);
ORVEX_PARTICLERENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PARTICLERENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PARTICLERENDERER_REDIRECT(RemapPPtrTransfer)
ORVEX_PARTICLERENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PARTICLERENDERER_REDIRECT(SafeBinaryRead)
ORVEX_PARTICLERENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_PARTICLERENDERER_REDIRECT

void ParticleSystemRenderer::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh,
                                              RendererDidDeleteMeshHandler, Mesh::GetClassIDStatic());
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyMesh,
                                              RendererDidModifyMeshHandler, kMessageParameterNone);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer, "ParticleSystemRenderer", false)
