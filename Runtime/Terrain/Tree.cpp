#include "Runtime/Terrain/Tree.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

ORVEX_IMPLEMENT_OBJECT_CLASS(Tree, "Tree", true)

namespace
{
void TreeWillRenderObject(void* receiver, int, MessageData&)
{
    static_cast<Tree*>(static_cast<Orvex::Component*>(receiver))->OnWillRenderObject();
}

Renderer* RendererOf(const Orvex::Component& component)
{
    Orvex::GameObject* owner = component.GetGameObjectPtr();
    return owner != nullptr ? owner->QueryComponent<Renderer>() : nullptr;
}

// The first material's saved "_WindQuality", 0 when the renderer, the material or the entry is
// missing.
float SavedWindQuality(const Renderer& renderer)
{
    if (renderer.GetMaterialCount() == 0)
        return 0.0f;
    const Orvex::Material* material = renderer.ResolveMaterial(0);
    if (material == nullptr)
        return 0.0f;
    Glintwork::FastPropertyName windQuality;
    windQuality.Init("_WindQuality");
    const OrvexPropertySheet::FloatMap& floats = material->GetSavedProperties().m_Floats;
    const OrvexPropertySheet::FloatMap::const_iterator found = floats.find(windQuality);
    return found != floats.end() ? found->second : 0.0f;
}
} // namespace

Tree::Tree(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_LastWindTime(-1.0f)
{
}

Tree::~Tree() {}

template <class TransferFunction> void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}

#define ORVEX_TREE_REDIRECT(TransferType)                                                                    \
    void Tree::VirtualRedirectTransfer(TransferType& transfer)                                               \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Tree::Transfer<TransferType>(TransferType&);
ORVEX_TREE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TREE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TREE_REDIRECT(RemapPPtrTransfer)
ORVEX_TREE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TREE_REDIRECT(SafeBinaryRead)
ORVEX_TREE_REDIRECT(ProxyTransfer)
ORVEX_TREE_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_TREE_REDIRECT

void Tree::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kOnWillRenderObject, TreeWillRenderObject,
                                              kMessageParameterNone);
}

int Tree::CalculateSupportedMessages()
{
    return Orvex::kSupportsWillRenderObject;
}

SpeedTreeWindAsset* Tree::GetLiveSpeedTreeWindAsset() const
{
    return dynamic_cast<SpeedTreeWindAsset*>((Object*)PPtr<Object>(m_SpeedTreeWindAsset.GetInstanceID()));
}

void Tree::OnWillRenderObject()
{
    Renderer* renderer = RendererOf(*this);
    if (renderer == nullptr)
        return;
    bool enabled = false;
    if (const SpeedTreeWindAsset* asset = GetLiveSpeedTreeWindAsset())
        enabled = ComputeSpeedTreeWindProperties(*asset);
    else
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
        MaterialPropertyBlock& block = renderer->GetPropertyBlockRememberToUpdateHash();
        block.Clear();
        // Rotation only: the shaders bend in the tree's own axes whatever its scale.
        if (const Transform* transform = GetGameObject().QueryComponentTransform())
        {
            const Vector3f local = transform->InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z));
            wind = Vector4f(local.x, local.y, local.z, wind.w);
        }
        Glintwork::FastPropertyName windName;
        windName.Init("_Wind");
        block.AddPropertyVector(windName, wind);
        block.ComputeHash();
    }
    if (MeshRenderer* meshRenderer = dynamic_cast<MeshRenderer*>(renderer))
        meshRenderer->SetDisableBatching(enabled);
}

bool Tree::ComputeSpeedTreeWindProperties(const SpeedTreeWindAsset&)
{
    Renderer* renderer = RendererOf(*this);
    if (renderer == nullptr)
        return false;
    if (SavedWindQuality(*renderer) == 0.0f)
    {
        m_LastWindTime = -1.0f;
        renderer->ClearPropertyBlock();
        return false;
    }
    // Not built yet: the per-group wind ticked through the SpeedTree wind manager and its property
    // sets. Until then such a tree keeps whatever block it has and stays batchable.
    return false;
}

void Tree::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    Orvex::GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr)
        return;
    if (MeshRenderer* meshRenderer = static_cast<MeshRenderer*>(
            owner->QueryComponentExactTypeImplementation(MeshRenderer::GetClassIDStatic())))
    {
        meshRenderer->ClearPropertyBlock();
        meshRenderer->SetDisableBatching(false);
    }
}

void InstallTreeClass()
{
    g_RegisterClassTree = []
    {
        RegisterInitializeClassCallback(Tree::GetClassIDStatic(), Tree::RegisterClass, Tree::InitializeClass,
                                        nullptr, Tree::CleanupClass);
    };
}
