/*
 * Each path that sets, loads or re-announces the mesh ends in PassOn, which pushes the stored
 * reference to the renderer directly and to the emitter through a table of function pointers
 * shared by all filters. Setters push unconditionally, while loading and the component-added
 * message push only where the target's instance ID differs. Transfer touches just the stored
 * reference, so AwakeFromLoad has to run afterwards for the targets to see a loaded mesh.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
MeshParticleEmitterMeshHooks s_EmitterHooks = {nullptr, nullptr};

void DidAddComponentHandler(void* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(static_cast<Orvex::Component*>(receiver))->AssignMeshToRenderer();
}
} // namespace

void SetMeshParticleEmitterMeshHooks(const MeshParticleEmitterMeshHooks* hooks)
{
    // The table is copied, so the caller's struct need not outlive the call; null empties both
    // slots.
    s_EmitterHooks = hooks != nullptr ? *hooks : MeshParticleEmitterMeshHooks{nullptr, nullptr};
}

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode)
    : Orvex::Component(label, mode)
{
}

MeshFilter::~MeshFilter() {}

void MeshFilter::PassOn(bool always)
{
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(
            go->QueryComponentExactTypeImplementation(MeshRenderer::GetClassIDStatic())))
        if (always || renderer->GetSharedMesh().GetInstanceID() != m_Mesh.GetInstanceID())
            renderer->SetSharedMesh(m_Mesh);
    // The setter slot alone gates this step. Without a getter a difference can't be detected, so
    // the mesh is written even when always is false: with ID 12 on both sides, a getter prevents
    // the write and a null getter lets it through.
    if (s_EmitterHooks.setMesh != nullptr)
        if (Orvex::Component* emitter = go->QueryComponentImplementation(kMeshParticleEmitterClassID))
            if (always || s_EmitterHooks.getMesh == nullptr ||
                s_EmitterHooks.getMesh(*emitter) != m_Mesh.GetInstanceID())
                s_EmitterHooks.setMesh(*emitter, m_Mesh.GetInstanceID());
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored first because PassOn reads m_Mesh.
    m_Mesh = mesh;
    PassOn(true);
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    SetSharedMesh(PPtr<Mesh>(mesh));
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = Mesh::GetInstantiatedMesh(m_Mesh, *this);
    // Once the instance is stored the IDs match, so later calls return it without another push. A
    // null result leaves the reference alone.
    if (instance != nullptr && instance->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(instance));
    return instance;
}

void MeshFilter::AssignMeshToRenderer()
{
    PassOn(false);
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}

// Transfer is a template defined in this source file, so each override is paired with an explicit
// instantiation. A new transfer type needs a line below and an override in the header.
#define ORVEX_MESHFILTER_REDIRECT(TransferType)                                                              \
    void MeshFilter::VirtualRedirectTransfer(TransferType& transfer)                                         \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void MeshFilter::Transfer<TransferType>(TransferType&);
ORVEX_MESHFILTER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MESHFILTER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MESHFILTER_REDIRECT(RemapPPtrTransfer)
ORVEX_MESHFILTER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MESHFILTER_REDIRECT(SafeBinaryRead)
ORVEX_MESHFILTER_REDIRECT(ProxyTransfer)
#undef ORVEX_MESHFILTER_REDIRECT

void MeshFilter::InitializeClass()
{
    // Files of older versions named the field after the LOD mesh.
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    // The handler ignores which component was added, so a renderer added after the filter still
    // receives the mesh.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, DidAddComponentHandler,
                                              Orvex::Component::GetClassIDStatic());
}

ORVEX_IMPLEMENT_OBJECT_CLASS(MeshFilter, "MeshFilter", false)
