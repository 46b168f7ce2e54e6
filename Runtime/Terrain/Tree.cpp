/*
 * Feeds wind to a tree's renderer just before it is drawn. A message handler calls
 * OnWillRenderObject, which either writes the wind zones' force into the property block or, when a
 * wind asset is set, runs that asset's simulation. Within a LOD group one tree holds the
 * simulation state and the time of its last update, and the other levels take their values from
 * its property block, so they move together. The outcome also decides whether a mesh renderer may
 * be batched.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

ORVEX_IMPLEMENT_OBJECT_CLASS(Tree, "Tree", true)

namespace
{
// The receiver arrives as an untyped pointer and is read as a Component before it is narrowed to
// Tree; casting straight to Tree would skip any pointer adjustment between the two classes.
void TreeWillRenderObject(void* receiver, int, MessageData&)
{
    static_cast<Tree*>(static_cast<Orvex::Component*>(receiver))->OnWillRenderObject();
}

// Null when the component has no game object or the object has no renderer; both callers stop in
// that case.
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
    // Uses find, so a material without the entry is not given one by the lookup.
    return found != floats.end() ? found->second : 0.0f;
}

// The tree (exact class) on a renderer's game object when it references the wind asset.
Tree* SameWindTree(const Renderer& renderer, int assetID)
{
    Orvex::GameObject* owner = renderer.GetGameObjectPtr();
    if (owner == nullptr)
        return nullptr;
    // The exact class lookup is what makes the static cast valid.
    Tree* tree = static_cast<Tree*>(owner->QueryComponentExactTypeImplementation(Tree::GetClassIDStatic()));
    return tree != nullptr && tree->GetSpeedTreeWindAsset().GetInstanceID() == assetID ? tree : nullptr;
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
    // The name is part of the serialized layout, so renaming it would cut the link to data already
    // saved under it.
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}

// Transfer is a template defined in this source file, so each transfer type used elsewhere has to
// be instantiated here, together with the virtual overload that forwards to it.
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
    // Tied to this class ID, which is why the handler can treat its receiver as a Tree.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kOnWillRenderObject, TreeWillRenderObject,
                                              kMessageParameterNone);
}

int Tree::CalculateSupportedMessages()
{
    return Orvex::kSupportsWillRenderObject;
}

// Resolves the reference anew on each call and checks the type; null sends OnWillRenderObject down
// the wind zone path.
SpeedTreeWindAsset* Tree::GetLiveSpeedTreeWindAsset() const
{
    return dynamic_cast<SpeedTreeWindAsset*>((Object*)PPtr<Object>(m_SpeedTreeWindAsset.GetInstanceID()));
}

// Runs before each draw of the renderer. Batching is turned off only while the asset's wind is
// active; the wind zone path leaves it on.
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
        // The block is reused from draw to draw, so old entries have to go before the new vector
        // is added.
        block.Clear();
        // Rotation only: the shaders bend in the tree's own axes whatever its scale.
        if (const Transform* transform = GetGameObject().QueryComponentTransform())
        {
            const Vector3f local = transform->InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z));
            // Only x, y and z are a direction; w is carried over unrotated.
            wind = Vector4f(local.x, local.y, local.z, wind.w);
        }
        Glintwork::FastPropertyName windName;
        windName.Init("_Wind");
        block.AddPropertyVector(windName, wind);
        // The accessor leaves the hash to its caller, so it is computed after the last change to
        // the block.
        block.ComputeHash();
    }
    if (MeshRenderer* meshRenderer = dynamic_cast<MeshRenderer*>(renderer))
        meshRenderer->SetDisableBatching(enabled);
}

// Updates the wind for this renderer and returns whether it is active, which the caller uses to
// turn batching off. The simulation belongs to one master tree per LOD group, so whichever level
// is drawn first at a given time pays for it and the others reuse the result.
bool Tree::ComputeSpeedTreeWindProperties(const SpeedTreeWindAsset& asset)
{
    Renderer* renderer = RendererOf(*this);
    if (renderer == nullptr)
        return false;
    if (SavedWindQuality(*renderer) == 0.0f)
    {
        // Forgets the time, so that if the quality is raised again the wind is computed at once,
        // even at the same game time.
        m_LastWindTime = -1.0f;
        renderer->ClearPropertyBlock();
        return false;
    }
    // Class IDs are compared for equality, so a renderer of a derived class counts as neither
    // kind.
    const bool isMesh = renderer->GetClassID() == MeshRenderer::GetClassIDStatic();
    const bool isBillboard = renderer->GetClassID() == BillboardRenderer::GetClassIDStatic();
    const int assetID = asset.GetInstanceID();

    // The group's first mesh level with this asset computes the wind for every level.
    Tree* master = this;
    Renderer* masterRenderer = renderer;
    const LODGroup* group = renderer->GetLODGroup();
    if (group != nullptr)
        for (Renderer* member : group->GetCachedRenderers())
        {
            // Cached entries can be null, and billboards are passed over, so a billboard is master
            // only for want of a matching mesh.
            if (member == nullptr || member->GetClassID() != MeshRenderer::GetClassIDStatic())
                continue;
            Tree* tree = SameWindTree(*member, assetID);
            if (tree != nullptr)
            {
                master = tree;
                masterRenderer = member;
                break;
            }
        }

    MaterialPropertyBlock& shared = masterRenderer->GetPropertyBlockRememberToUpdateHash();
    const float time = (float)GetGameTime().curTime;
    // Exact comparison is intended: the stored value is a copy of an earlier one, so it is equal
    // only while the game time stands still. Several cameras or levels at one time therefore
    // advance the wind once.
    if (time != master->m_LastWindTime)
    {
        // The box that keys a local simulation: every level with this asset, or the renderer.
        AABB box;
        if (group != nullptr)
        {
            MinMaxAABB bounds;
            for (Renderer* member : group->GetCachedRenderers())
            {
                if (member == nullptr || SameWindTree(*member, assetID) == nullptr)
                    continue;
                AABB world;
                member->GetWorldAABB(world);
                bounds.Encapsulate(MinMaxAABB(world));
            }
            // The union stays invalid when no member matched, and the renderer's own box is used
            // instead.
            if (bounds.IsValid())
                box = AABB(bounds);
            else
                renderer->GetWorldAABB(box);
        }
        else
            renderer->GetWorldAABB(box);
        SpeedTreeWindManager& manager = SpeedTreeWindManager::GetInstance();
        // The master's instance is passed whichever level is being drawn, so the state carries on
        // when the visible level changes.
        const SpeedTreeWindManager::WindData* data = manager.TickWind(master->m_WindInstance, box, asset);
        SpeedTreeWindManager::FillWindProperties(shared, false, isBillboard && master == this, data,
                                                 master->m_WindInstance);
        // Stored on the master, where the other levels look, and not on the tree being drawn.
        master->m_LastWindTime = time;
    }

    if (master != this)
    {
        // A mesh level takes over the whole block, while a billboard keeps its own and has wind
        // entries filled in from the shared one.
        if (isMesh)
            renderer->SetPropertyBlock(shared);
        else if (isBillboard)
        {
            SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(
                renderer->GetPropertyBlockRememberToUpdateHash(), shared);
            static_cast<BillboardRenderer*>(renderer)->SetWindPhase(master->m_WindInstance.m_afTimes[0]);
        }
    }
    else if (isBillboard)
        static_cast<BillboardRenderer*>(renderer)->SetWindPhase(m_WindInstance.m_afTimes[0]);
    // The size is tested first because an empty block has no first value to read.
    return shared.GetBufferSize() > 0 && shared.GetBufferBegin()[0] == 1.0f;
}

// The mesh renderer can outlive this component, so its property block and batching setting are put
// back; otherwise it would keep the last wind values and stay unbatched.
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
    // Only stores the function; the class is registered when g_RegisterClassTree is called.
    g_RegisterClassTree = []
    {
        RegisterInitializeClassCallback(Tree::GetClassIDStatic(), Tree::RegisterClass, Tree::InitializeClass,
                                        nullptr, Tree::CleanupClass);
    };
}
