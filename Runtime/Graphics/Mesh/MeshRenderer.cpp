/*
 * Keeps a renderer's cached mesh pointer, its bounds and its drawing in step with the mesh it
 * refers to, and fills the engine's slots for the renderer classes. SetSharedMesh and
 * AwakeFromLoad both end in UpdateCachedMesh, which resolves the reference and links m_MeshNode
 * into that mesh's users. Messages about the mesh then come back through the static handlers,
 * which mark the transform and bounds for recalculation or drop the pointer. UpdateLocalAABB and
 * Render work from the cached pointer alone and accept null. InstallRendererClasses at the end
 * stores the registration functions and hooks that other code calls later.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <limits>

namespace
{
MeshRenderer* AsMeshRenderer(void* receiver)
{
    // The pointer goes back to Component first, because a void pointer may only be cast to the
    // type it was made from; the step down to MeshRenderer can then adjust the address. Receivers
    // must therefore be passed as Component pointers.
    return static_cast<MeshRenderer*>(static_cast<Orvex::Component*>(receiver));
}

void DidModifyMeshHandler(void* receiver, int, MessageData&)
{
    AsMeshRenderer(receiver)->DidModifyMesh();
}

void DidModifyBoundsHandler(void* receiver, int, MessageData&)
{
    AsMeshRenderer(receiver)->DidModifyMeshBounds();
}

void DidDeleteMeshHandler(void* receiver, int, MessageData&)
{
    AsMeshRenderer(receiver)->DidDeleteMesh();
}

// Looks among the loaded objects first and reads from storage only when the ID is not there, so a
// call can trigger a load. The dynamic_cast gives null both for a missing object and for an ID
// that belongs to something other than a mesh.
Mesh* ResolveMesh(PPtr<Mesh> reference)
{
    if (reference.GetInstanceID() == 0)
        return nullptr;
    Object* object = Object::IDToPointer(reference.GetInstanceID());
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(reference.GetInstanceID());
    return dynamic_cast<Mesh*>(object);
}
} // namespace

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode)
    , m_MeshNode(this)
{
}

MeshRenderer::~MeshRenderer() {}

void MeshRenderer::MainThreadCleanup()
{
    // The node leaves the mesh's user list before the base cleans up, so the mesh keeps no link to
    // a renderer that is going away.
    m_MeshNode.RemoveFromList();
    m_CachedMesh = nullptr;
    Super::MainThreadCleanup();
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The base must have finished waking before UpdateCachedMesh, which marks the base's transform
    // and bounds state.
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_SharedMesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ResolveMesh(m_SharedMesh);
    // An unchanged pointer returns early and keeps the static-batch subset indices. On the first
    // resolve after a load the cached pointer is still null, so the indices that came with the
    // renderer survive then too; only a change from one mesh to another, or to none, clears them.
    if (mesh == m_CachedMesh)
        return;
    // A renderer whose mesh changes is no longer part of a static batch.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_CachedMesh = mesh;
    SetTransformDirty();
    BoundsChanged();
    // The node must leave the old mesh's list before it joins the new one's. With no new mesh it
    // stays unlinked, and no mesh counts this renderer as a user.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

Mesh* MeshRenderer::GetAdditionalVertexStreams() const
{
    // Resolved on each call instead of cached, so there is no pointer to reset when that mesh goes
    // away.
    return ResolveMesh(m_AdditionalVertexStreams);
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    m_AdditionalVertexStreams = PPtr<Mesh>(mesh);
}

int MeshRenderer::GetMeshStaticBatchIndex() const
{
    return IsPartOfStaticBatch() && m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : 0;
}

UInt32 MeshRenderer::GetMeshIDSmall() const
{
    return m_CachedMesh != nullptr ? m_CachedMesh->GetMeshIDSmall() : 0;
}

void MeshRenderer::DidModifyMesh()
{
    // The mesh pointer is the same but its contents may differ, so only what was derived from it
    // is marked for recalculation.
    SetTransformDirty();
    BoundsChanged();
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_TransformInfo.localAABB;
    if (m_CachedMesh == nullptr)
    {
        local = AABB::zero;
        return;
    }
    if (!IsPartOfStaticBatch())
    {
        // Outside a static batch the renderer draws its own mesh, so the mesh's whole box serves.
        // In a batch the mesh is shared with others, and only the submeshes this renderer's slots
        // name may count.
        local = m_CachedMesh->GetBounds();
        return;
    }
    const int submeshCount = m_CachedMesh->GetSubMeshCount();
    const int slots = GetMaterialCount();
    // The box starts inside out, low at plus infinity and high at minus infinity, so the first
    // submesh replaces both corners without a special case.
    Vector3f low(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity());
    Vector3f high = -low;
    bool any = false;
    // A renderer with no materials still looks at slot 0, so its box does not collapse to zero for
    // want of a material.
    for (int slot = 0; slot < std::max(slots, 1); ++slot)
    {
        const int index = GetSubsetIndex(slot);
        // Subset indices come from files: one naming no submesh adds nothing.
        if (index < 0 || index >= submeshCount)
            continue;
        const AABB& box = m_CachedMesh->GetSubMesh(index).localAABB;
        const Vector3f boxLow = box.GetCenter() - box.GetExtent();
        const Vector3f boxHigh = box.GetCenter() + box.GetExtent();
        for (int a = 0; a < 3; ++a)
        {
            low[a] = std::min(low[a], boxLow[a]);
            high[a] = std::max(high[a], boxHigh[a]);
        }
        any = true;
    }
    // With no usable submesh the corners are still infinite, and their sum would be not-a-number;
    // a zero box is stored instead.
    if (!any)
    {
        local = AABB::zero;
        return;
    }
    // Corners become centre and half size. Boxes spanning -1 to 1 and 3 to 5 on an axis give low
    // -1 and high 5, so centre 2 and extent 3.
    local = AABB((high + low) * 0.5f, (high - low) * 0.5f);
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    // The per-renderer properties must reach the device before the draw that uses them.
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_CachedMesh, subsetIndex, GetInstanceID(),
                          GetAdditionalVertexStreams());
}

void MeshRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    RenderMultipleMeshes(data, channels);
}

template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    // The base's fields come first in the record. m_SharedMesh and m_DisableBatching are not
    // stored here; they are set through their setters.
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kHideInEditorMask);
}

// Each use defines the virtual entry for one transfer type and instantiates Transfer for it, since
// the template's body is visible only here. The list has to match the overrides declared in the
// class.
#define ORVEX_MESHRENDERER_REDIRECT(TransferType)                                                            \
    void MeshRenderer::VirtualRedirectTransfer(TransferType& transfer)                                       \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void MeshRenderer::Transfer<TransferType>(TransferType&);
ORVEX_MESHRENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MESHRENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MESHRENDERER_REDIRECT(RemapPPtrTransfer)
ORVEX_MESHRENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MESHRENDERER_REDIRECT(SafeBinaryRead)
ORVEX_MESHRENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_MESHRENDERER_REDIRECT

void MeshRenderer::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyMesh, DidModifyMeshHandler,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidModifyBounds, DidModifyBoundsHandler,
                                              kMessageParameterNone);
    // Unlike the two messages above, this one is registered with the Mesh class as its parameter
    // type.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh, DidDeleteMeshHandler,
                                              Mesh::GetClassIDStatic());
}

ORVEX_IMPLEMENT_OBJECT_CLASS(MeshRenderer, "MeshRenderer", true)

// Registration and slots ---------------------------------------------------------------------------

namespace
{
void RegisterClass_RendererReal()
{
    RegisterInitializeClassCallback(Renderer::GetClassIDStatic(), Renderer::RegisterClass,
                                    Renderer::InitializeClass, Renderer::PostInitializeClass,
                                    Renderer::CleanupClass);
}

void RegisterClass_MeshRendererReal()
{
    RegisterInitializeClassCallback(MeshRenderer::GetClassIDStatic(), MeshRenderer::RegisterClass,
                                    MeshRenderer::InitializeClass, nullptr, nullptr);
}

void RegisterClass_SkinnedMeshRendererReal()
{
    RegisterInitializeClassCallback(SkinnedMeshRenderer::GetClassIDStatic(), SkinnedMeshRenderer::RegisterClass,
                                    SkinnedMeshRenderer::InitializeClass, nullptr,
                                    SkinnedMeshRenderer::CleanupClass);
}

void RegisterClass_MeshFilterReal()
{
    RegisterInitializeClassCallback(MeshFilter::GetClassIDStatic(), MeshFilter::RegisterClass,
                                    MeshFilter::InitializeClass, nullptr, MeshFilter::CleanupClass);
}

void PrimitiveMeshFilterSetSharedMesh(Orvex::Component& component, int meshInstanceID)
{
    // A component of another class is ignored, as the cast then gives null.
    if (MeshFilter* filter = dynamic_cast<MeshFilter*>(&component))
        filter->SetSharedMesh(PPtr<Mesh>(meshInstanceID));
}

// A new primitive's renderer has no slot yet: the slot is made for the material.
void PrimitiveRendererSetMaterial(Orvex::Component& component, int materialInstanceID, int index)
{
    Renderer* renderer = dynamic_cast<Renderer*>(&component);
    if (renderer == nullptr || index < 0)
        return;
    // Growing to index + 1 makes the slot exist before it is written: index 2 on a renderer with
    // one slot grows it to three.
    if (index >= renderer->GetMaterialCount())
        renderer->SetMaterialCount(index + 1);
    renderer->SetMaterial(PPtr<Orvex::Material>(materialInstanceID), index);
}

bool PrimitiveGetRendererBounds(Orvex::Component& component, RendererBounds& out)
{
    // Renderer classes still standing in are plain components.
    Renderer* renderer = dynamic_cast<Renderer*>(&component);
    if (renderer == nullptr)
        return false;
    FillRendererBounds(*renderer, out);
    return true;
}
} // namespace

void InstallRendererClasses()
{
    // Only function pointers are stored here; these four classes are registered when the slots are
    // called.
    g_RegisterClassRenderer = RegisterClass_RendererReal;
    g_RegisterClassMeshRenderer = RegisterClass_MeshRendererReal;
    g_RegisterClassMeshFilter = RegisterClass_MeshFilterReal;
    g_RegisterClassSkinnedMeshRenderer = RegisterClass_SkinnedMeshRendererReal;
    InstallBillboardClasses();
    InstallLineAndTrailRendererClasses();
    InstallLODGroupClass();
    gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate = PhysicsSkinnedClothUpdate;
    // The lambda fixes both arguments, so whoever calls the slot passes none. Cloth is left out of
    // this pass and has its own callback above.
    g_UpdateAllSkinnedMeshes = [] { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr); };
    // The current hooks are copied, three are replaced and the whole set is written back, so hooks
    // installed by others stay in place.
    PrimitiveServiceHooks hooks = GetPrimitiveServiceHooks();
    hooks.meshFilterSetSharedMesh = PrimitiveMeshFilterSetSharedMesh;
    hooks.rendererSetMaterial = PrimitiveRendererSetMaterial;
    hooks.getRendererBounds = PrimitiveGetRendererBounds;
    SetPrimitiveServiceHooks(&hooks);
}
