/*
 * Holds what drawable components share: material slots, placement, sorting and the link between a
 * component and its node in the scene. Becoming visible only queues the renderer on a main-thread
 * list; UpdateAllRenderersInternal later drains that list and UpdateRenderer decides whether the
 * renderer enters or leaves the scene. Leaving through SetVisible, Deactivate or MainThreadCleanup
 * happens at once. While a scene handle is held, layer, message and LOD changes are written
 * straight to the node, whereas movement and subset changes only mark bounds dirty. Out of the
 * scene those node writes are skipped, because UpdateSceneHandle fills the node on entry.
 */
#include "Runtime/Graphics/Renderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ReadAhead.h"

#include <cmath>
#include <cstdio>

namespace
{
// UpdateSceneHandle and SupportedMessagesDidChange both test this bit of the game object's message
// mask, so a node gets the same answer on entry and on a later change.
const int kWillRenderObjectMessageBit = 0x10;
const int kIdentityTransformHideFlags = 61;

RendererListNode s_RenderersToUpdate; // sentinel; main thread
Transform* s_IdentityTransform = nullptr;

// Reach the sentinel through this function: until the first call its links are null, and
// InsertAfter would dereference a null head.next.
RendererListNode& RenderersToUpdateHead()
{
    // An empty list is the sentinel pointing at itself, so inserting, unlinking and walking need
    // no special case for the ends.
    if (s_RenderersToUpdate.next == nullptr)
        s_RenderersToUpdate.prev = s_RenderersToUpdate.next = &s_RenderersToUpdate;
    return s_RenderersToUpdate;
}

// The receiver arrives as a Component pointer without its type. Renderer has two bases, so the
// cast goes back to Component first and then down, letting the compiler apply any base offset.
void TransformChangedHandler(void* receiver, int, MessageData& data)
{
    static_cast<Renderer*>(static_cast<Orvex::Component*>(receiver))->TransformChanged(data.GetData<int>());
}

void LayerChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<Renderer*>(static_cast<Orvex::Component*>(receiver))->LayerChanged();
}

// One NaN or infinite component in the centre or the extent is enough to reject the box.
bool IsFinite(const AABB& box)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.GetCenter()[i]) || !std::isfinite(box.GetExtent()[i]))
            return false;
    return true;
}
} // namespace

// Unlinking first makes this a move for a node that is already listed. With a list of head, A,
// inserting B gives head, B, A. The head must already be linked, at least to itself.
void RendererListNode::InsertAfter(RendererListNode& head)
{
    RemoveFromList();
    prev = &head;
    next = head.next;
    // The old first node is reached through head.next, so its back link has to be set before
    // head.next is overwritten.
    head.next->prev = this;
    head.next = this;
}

// A null prev means unlinked, which makes repeated calls harmless; MainThreadCleanup and the
// destructor both rely on that.
void RendererListNode::RemoveFromList()
{
    if (prev == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

RendererListNode& GetRenderersToUpdate()
{
    return RenderersToUpdateHead();
}

Renderer::Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode)
    : Orvex::Component(label, mode)
    , BaseRenderer(type)
    , m_Materials(label)
    , m_SubsetIndices(label)
{
    m_ReflectionProbeUsage = 1;
    m_LightProbeUsage = 1;
    // The list walk gets from an embedded link back to its renderer only through this pointer, so
    // it is set before the node can be inserted.
    m_RenderersListNode.owner = this;
}

// The update list holds raw pointers into this object, so the link has to be gone before the
// memory is. The property block is owned and freed here too.
Renderer::~Renderer()
{
    m_RenderersListNode.RemoveFromList();
    ClearPropertyBlock();
}

// Cuts the outside references to this renderer before the base cleans up: the update list, the LOD
// group's cached entry, then the scene. Leaving the scene can still send the invisible message
// through the component, which is why the base comes last.
void Renderer::MainThreadCleanup()
{
    m_RenderersListNode.RemoveFromList();
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveFromCachedRenderers(this);
    m_LODGroup = nullptr;
    if (IsInScene())
        RemoveFromScene();
    Super::MainThreadCleanup();
}

// Materials and subsets ----------------------------------------------------------------------------

PPtr<Orvex::Material> Renderer::GetMaterial(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return PPtr<Orvex::Material>();
    return m_Materials[(size_t)index];
}

void Renderer::SetMaterial(PPtr<Orvex::Material> material, int index)
{
    if (index < 0 || index >= GetMaterialCount())
    {
        char message[128];
        snprintf(message, sizeof(message), "Material index %d is out of bounds (size=%d)", index,
                 GetMaterialCount());
        ErrorStringObject(message, this);
        return;
    }
    m_Materials[(size_t)index] = material;
}

// Added slots hold null references and a smaller count drops the last ones. The subset list is
// healed after the resize because it takes its length from the materials; bounds are marked even
// when there is no subset list to heal.
void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || count == GetMaterialCount())
        return;
    m_Materials.resize_initialized((size_t)count, PPtr<Orvex::Material>());
    HealSubsetIndices();
    BoundsChanged();
}

Orvex::Material* Renderer::ResolveMaterial(int slot) const
{
    // A reference that names another class counts as empty.
    return dynamic_cast<Orvex::Material*>(
        static_cast<Object*>(PPtr<Object>(GetMaterial(slot).GetInstanceID())));
}

Orvex::Material* Renderer::GetAndAssignInstantiatedMaterial(int slot, bool allowOutsidePlay)
{
    // A negative slot has to stop here, since the later cast to size_t would turn it into a huge
    // index.
    if (slot < 0)
        return nullptr;
    Orvex::Material* shared = ResolveMaterial(slot);
    Orvex::Material* instance = Orvex::Material::GetInstantiatedMaterial(shared, *this, allowOutsidePlay);
    // Nothing is stored when the material already belongs to this renderer, so repeated calls do
    // not pile up copies.
    if (instance == shared)
        return instance;
    // Growing fills the gap with null slots: with two materials, slot 4 raises the count to 5 and
    // leaves slots 2 and 3 empty.
    if (slot >= GetMaterialCount())
        SetMaterialCount(slot + 1);
    m_Materials[(size_t)slot] = PPtr<Orvex::Material>(instance);
    return instance;
}

void Renderer::SetMaterialArray(const dynamic_array<PPtr<Orvex::Material>>& materials,
                                const dynamic_array<UInt32>& subsetIndices)
{
    // Callers may hand back the references from GetMaterialArray and GetSubsetIndices, so a list
    // is not assigned to itself. The lengths are taken as given and bounds are not marked here.
    if (&materials != &m_Materials)
        m_Materials = materials;
    if (&subsetIndices != &m_SubsetIndices)
        m_SubsetIndices = subsetIndices;
}

int Renderer::GetSubsetIndex(int slot) const
{
    if (m_SubsetIndices.empty())
        return slot;
    // A slot outside the list stands for itself. With the list {3, 5}, slot 1 gives 5, slot 2
    // gives 2 and slot -1 gives -1.
    return slot >= 0 && (size_t)slot < m_SubsetIndices.size() ? (int)m_SubsetIndices[(size_t)slot] : slot;
}

// The first call turns the implied identity mapping into a real list: with three materials, slot 1
// set to subset 7 gives {0, 7, 2}. A non-empty list also makes the renderer part of a static
// batch, so GetTransform then answers the batch root instead of the object's own transform.
void Renderer::SetSubsetIndex(int slot, int subset)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = (UInt32)i;
    }
    if (slot >= 0 && (size_t)slot < m_SubsetIndices.size())
        m_SubsetIndices[(size_t)slot] = (UInt32)subset;
    BoundsChanged();
}

// Returns to the identity mapping and, with it, to the object's own transform. The batch root
// reference stays but is not consulted while the list is empty.
void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear_dealloc();
    BoundsChanged();
}

// Makes the subset list as long as the material list. An empty list is left alone because it
// already means identity. {4, 6} grown to four materials becomes {4, 6, 2, 3}; shrinking cuts the
// tail, and with no materials left the renderer stops counting as batched.
void Renderer::HealSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize_uninitialized(m_Materials.size());
    // The resize leaves new entries uninitialised, so each one is written here. After shrinking
    // the loop does not run.
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = (UInt32)i;
    BoundsChanged();
}

// Scene and update list ----------------------------------------------------------------------------

void Renderer::AddToScene()
{
    // The handle guards against a second registration. A refused add leaves it at -1, so a later
    // call tries again.
    if (m_SceneHandle == -1)
        m_SceneHandle = GetScene().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    // Visibility has to be read while the handle is still valid. The handle is then cleared before
    // the notification, so receivers of the invisible message already find the renderer out of the
    // scene.
    const bool wasVisible = IsVisibleInScene();
    GetScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::WriteLODData(Orvex::SceneNode& node) const
{
    // Zero index and mask are what a renderer without a group writes, which also overwrites values
    // left from an earlier group. The index is narrowed to 16 bits below.
    UInt32 index = 0, mask = 0;
    if (m_LODGroup != nullptr)
        m_LODGroup->GetLODGroupIndexAndMask(this, &index, &mask);
    node.lodDataIndex = 0;
    node.lodGroupIndex = (UInt16)index;
    node.lodLevelMask = mask;
}

// Copies the renderer's current state into its scene node: bounds, callback flag, layer and LOD
// data. The dirty mark is cleared because the bounds have just been stored.
void Renderer::UpdateSceneHandle()
{
    if (m_SceneHandle == -1)
        return;
    Orvex::Scene& scene = GetScene();
    AABB bounds;
    GetWorldAABB(bounds);
    scene.GetBounds(m_SceneHandle) = bounds;
    Orvex::SceneNode& node = scene.GetNode(m_SceneHandle);
    node.boundsDirty = false;
    Orvex::GameObject* go = GetGameObjectPtr();
    node.needsWillRenderCallback =
        go != nullptr && (go->GetSupportedMessages() & kWillRenderObjectMessageBit) != 0;
    node.layer = GetLayer();
    WriteLODData(node);
}

// Being enabled, visible, attached and active are all required; failing one takes the renderer
// out. The conditions are checked here again because they may have changed since it was queued.
void Renderer::UpdateRenderer()
{
    Orvex::GameObject* go = GetGameObjectPtr();
    if (m_Enabled && m_Visible && go != nullptr && go->IsActive())
    {
        AddToScene();
        // Refused while the scene is culled: the next update adds it.
        if (m_SceneHandle == -1)
            UpdateManagerState(true);
        // Has no effect after a refused add, as it returns on a handle of -1.
        UpdateSceneHandle();
    }
    else
        RemoveFromScene();
}

void Renderer::UpdateManagerState(bool inList)
{
    // A renderer already waiting keeps its place instead of moving to the front, so a walk in
    // progress still reaches it.
    if (inList == m_RenderersListNode.IsInList())
        return;
    if (inList)
        m_RenderersListNode.InsertAfter(RenderersToUpdateHead());
    else
        m_RenderersListNode.RemoveFromList();
}

void Renderer::UpdateAllRenderersInternal()
{
    RendererListNode& head = RenderersToUpdateHead();
    for (RendererListNode* node = head.next; node != &head;)
    {
        // A renderer that links itself again goes to the front, before this walk.
        RendererListNode* next = node->next;
        Renderer* owner = node->owner;
        // Fetch the next renderer's head while this one updates, or each step waits for its
        // table pointer's line in turn.
        FetchOwnerOfNext(next, node, owner);
        // Unlinking comes before the update so that a refused add can queue the renderer again and
        // stay queued. If A is refused in a list of A, B, the pass ends with only A listed, for
        // the next pass.
        node->RemoveFromList();
        owner->UpdateRenderer();
        node = next;
    }
}

// Entering is deferred to the update list, while leaving is immediate. If the scene state already
// matches the active state nothing happens. A renderer switched off while still queued stays
// queued, and UpdateRenderer then declines to add it.
void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    Orvex::GameObject* go = GetGameObjectPtr();
    if (m_Enabled && visible && go != nullptr)
    {
        const bool active = go->IsActive();
        if (IsInScene() == active)
            return;
        if (active)
        {
            UpdateManagerState(true);
            return;
        }
    }
    else if (!IsInScene())
        return;
    // Only a renderer that is in the scene gets this far: it was disabled, hidden or detached, or
    // its object is inactive.
    RemoveFromScene();
    m_RenderersListNode.RemoveFromList();
    InvokeEvent(1);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the unchanged visible flag back makes SetVisible weigh both switches again.
    SetVisible(m_Visible);
}

// The base is updated first, then event 0 and the message go out. The invisible counterpart sends
// its message before its event.
void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    InvokeEvent(0);
    MessageData data;
    SendMessageAny(kBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    MessageData data;
    SendMessageAny(kBecameInvisible, data);
    InvokeEvent(1);
}

// Bounds and transform -----------------------------------------------------------------------------

void Renderer::BoundsChanged()
{
    // The flag is set even outside the scene, so that UpdateTransformInfo recomputes the local
    // bounds when it next runs.
    m_BoundsDirty = 1;
    if (m_SceneHandle == -1)
        return;
    GetScene().SetDirtyBounds(m_SceneHandle);
}

// The kind of change is ignored: moving, rotating and scaling all affect the matrix and therefore
// the world bounds.
void Renderer::TransformChanged(int)
{
    m_TransformDirty = 1;
    BoundsChanged();
}

// An unbatched renderer uses its own object's transform and a batched one the batch root. When
// either is absent, or the root reference names another class, the identity transform is used, so
// callers always get a valid reference.
Transform& Renderer::GetTransform()
{
    if (m_SubsetIndices.empty())
    {
        // A detached renderer has no placement of its own.
        Transform* own = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
        return own != nullptr ? *own : *GetIdentityTransform();
    }
    if (m_StaticBatchRoot.GetInstanceID() == 0)
        return *GetIdentityTransform();
    // The lookup finds only objects in memory, so a root that is not loaded yet is read from
    // storage.
    Object* root = Object::IDToPointer(m_StaticBatchRoot.GetInstanceID());
    if (root == nullptr)
        root = ReadObjectFromPersistentManager(m_StaticBatchRoot.GetInstanceID());
    Transform* transform = dynamic_cast<Transform*>(root);
    return transform != nullptr ? *transform : *GetIdentityTransform();
}

// Order matters: the world box is built from the local box and the matrix, so both are refreshed
// first when marked dirty. The flags are only read here. UpdateLocalAABB is the subclass's part
// and does nothing by default.
void Renderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    if (m_TransformDirty)
        m_TransformInfo.transformType = (int)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

Matrix4x4f Renderer::GetLocalToWorldMatrix()
{
    return GetTransform().GetLocalToWorldMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix()
{
    return GetTransform().GetWorldToLocalMatrix();
}

// Tries the anchor, then the centre of the world bounds, then the origin. The anchor is only
// looked up, not loaded, so one that is not in memory falls through to the bounds.
Vector3f Renderer::GetLightProbeInterpolationPosition()
{
    if (m_ProbeAnchor.GetInstanceID() != 0)
        if (Transform* anchor = dynamic_cast<Transform*>(Object::IDToPointer(m_ProbeAnchor.GetInstanceID())))
            return anchor->GetPosition();
    AABB bounds;
    GetWorldAABB(bounds);
    // Keeps NaN or infinity out of the probe lookup when the bounds are degenerate.
    if (IsFinite(bounds))
        return bounds.GetCenter();
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// Layers and messages ------------------------------------------------------------------------------

int Renderer::GetLayer() const
{
    const Orvex::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? (int)go->GetLayer() : 0;
}

void Renderer::LayerChanged()
{
    if (m_SceneHandle != -1)
        GetScene().GetNode(m_SceneHandle).layer = GetLayer();
}

void Renderer::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    if (m_SceneHandle != -1)
        GetScene().GetNode(m_SceneHandle).needsWillRenderCallback = (mask & kWillRenderObjectMessageBit) != 0;
}

void Renderer::UpdateLODGroup()
{
    if (m_SceneHandle != -1)
        WriteLODData(GetScene().GetNode(m_SceneHandle));
}

// Property block -----------------------------------------------------------------------------------

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    // The block is created on first use. A caller that edited the block in place may pass that
    // same reference back, in which case only the hash is brought up to date.
    MaterialPropertyBlock& own = GetPropertyBlockRememberToUpdateHash();
    if (&block != &own)
        own = block;
    own.ComputeHash();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out) const
{
    if (m_CustomProperties == nullptr)
        out.Clear();
    else if (&out != m_CustomProperties)
        out = *m_CustomProperties;
}

// Hands out the live block, so whoever writes to it must recompute its hash afterwards, as
// SetPropertyBlock does. Calling this is enough to make HasPropertyBlock true, even if nothing is
// written.
MaterialPropertyBlock& Renderer::GetPropertyBlockRememberToUpdateHash()
{
    if (m_CustomProperties == nullptr)
    {
        m_CustomProperties = ORVEX_NEW(MaterialPropertyBlock, GetMemoryLabel())();
        m_CustomProperties->Clear();
    }
    return *m_CustomProperties;
}

void Renderer::ClearPropertyBlock()
{
    if (m_CustomProperties != nullptr)
        ORVEX_DELETE(m_CustomProperties, GetMemoryLabel());
    m_CustomProperties = nullptr;
}

// Lightmaps ----------------------------------------------------------------------------------------

void Renderer::SetLightmapIndexInt(int index, LightmapType type)
{
    SetLightmapIndexIntNoDirty(index, type);
}

void Renderer::SetLightmapST(const Vector4f& st, LightmapType type)
{
    Vector4f& current = GetLightmapSTRef(type);
    if (current.x == st.x && current.y == st.y && current.z == st.z && current.w == st.w)
        return;
    current = st;
}

// Sorting ------------------------------------------------------------------------------------------

void Renderer::RefreshSortingLayerValue()
{
    // The layer is stored by its ID, while sorting needs the layer's value from the tag manager;
    // without a manager it is 0. The key is not rebuilt here, so callers follow with
    // ComputeSortingKey.
    TagManager* tags = GetTagManagerPtr();
    m_SortingLayerValue =
        tags != nullptr ? (SInt16)tags->GetSortingLayerValueFromUniqueID(m_SortingLayerID) : 0;
}

// Adding 0x8000 maps the signed 16-bit range onto 0 to 65535, so unsigned comparison keeps the
// signed order. The layer takes the high half and outranks the order: layer 1 with order -2 gives
// 0x80017FFE, above layer 0 with order 5 at 0x80008005.
void Renderer::ComputeSortingKey()
{
    m_GlobalLayeringData = ((UInt32)((m_SortingLayerValue + 0x8000) & 0xFFFF) << 16) |
                           (UInt32)((m_SortingOrder + 0x8000) & 0xFFFF);
}

void Renderer::SetSortingLayerID(int id)
{
    // The same ID returns early without asking the tag manager again, so a changed layer value is
    // not picked up here; AwakeFromLoad refreshes it.
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RefreshSortingLayerValue();
    ComputeSortingKey();
}

void Renderer::SetSortingLayerName(const std::string& name)
{
    TagManager* tags = GetTagManagerPtr();
    SetSortingLayerID(tags != nullptr && !name.empty() ? tags->GetSortingLayerUniqueIDFromName(name) : 0);
}

std::string Renderer::GetSortingLayerName() const
{
    TagManager* tags = GetTagManagerPtr();
    return tags != nullptr ? tags->GetSortingLayerNameFromUniqueID(m_SortingLayerID) : std::string();
}

void Renderer::SetSortingOrder(int order)
{
    // Only the low 16 bits are kept, so 40000 becomes -25536. Comparing after the truncation
    // avoids rebuilding the key for an order that wraps to the current one.
    const SInt16 truncated = (SInt16)(UInt16)(order & 0xFFFF);
    if (truncated == m_SortingOrder)
        return;
    m_SortingOrder = truncated;
    ComputeSortingKey();
}

// Rebuilds the key from this renderer's own layer and order, replacing what m_GlobalLayeringData
// held.
void Renderer::SetupSortingOverride()
{
    ComputeSortingKey();
}

// Life ---------------------------------------------------------------------------------------------

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!(mode & 1))
        SetVisible(m_Visible);
    if (mode & (1 | 4 | 8))
        RefreshSortingLayerValue();
    Orvex::GameObject* go = GetGameObjectPtr();
    // An active object's renderer is queued even when disabled or already in the scene; the update
    // then removes it or refreshes its node with the loaded values.
    UpdateManagerState(go != nullptr && go->IsActive());
    // Has to follow the layer refresh, since the key is built from that value and from the order
    // just loaded.
    ComputeSortingKey();
}

// Loaded data may carry a subset list whose length differs from the material list.
void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    HealSubsetIndices();
}

void Renderer::SmartReset()
{
    Super::SmartReset();
    // A reset renderer has one slot: an empty list gains a null one, a longer list keeps its first
    // material.
    SetMaterialCount(1);
}

void Renderer::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    RemoveFromScene();
    m_RenderersListNode.RemoveFromList();
}

// The sequence of fields and Align calls is the binary layout, and the names are what name-based
// reading matches, so changing either affects stored data. The sorting layer's value is left out
// because AwakeFromLoad derives it from the ID.
template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    // Stored as a bool through a local copy, so the field ends up as 0 or 1 whichever way the
    // transfer runs.
    bool receiveShadows = m_ReceiveShadows != 0;
    transfer.Transfer(receiveShadows, "m_ReceiveShadows");
    m_ReceiveShadows = receiveShadows ? 1 : 0;
    transfer.Align();
    const int kLightmapFlags = 0x800001;
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kLightmapFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", kLightmapFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHideInEditorMask);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    // Only usage 1 is stored as true. The field is written back after the transfer, so any other
    // value becomes 0 in memory as well, even when saving.
    bool useLightProbes = m_LightProbeUsage == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    m_LightProbeUsage = useLightProbes ? 1 : 0;
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHideInEditorMask);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInEditorMask);
    transfer.Align();
}

// Defines the virtual entry for one transfer type and instantiates Transfer for it. The template's
// body is visible only here, so a type used elsewhere needs its line below to link.
#define ORVEX_RENDERER_REDIRECT(TransferType)                                                                \
    void Renderer::VirtualRedirectTransfer(TransferType& transfer)                                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Renderer::Transfer<TransferType>(TransferType&);
ORVEX_RENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_RENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_RENDERER_REDIRECT(RemapPPtrTransfer)
ORVEX_RENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_RENDERER_REDIRECT(SafeBinaryRead)
ORVEX_RENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_RENDERER_REDIRECT

// Registration -------------------------------------------------------------------------------------

void InitializeRendererAnimationBindingInterface();
void CleanupRendererAnimationBindingInterface();

void Renderer::InitializeClass()
{
    InitializeRendererAnimationBindingInterface();
    // The declared parameter type has to match what the handler reads: TransformChangedHandler
    // takes an int from the data, while the layer handler takes nothing.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, TransformChangedHandler,
                                              kMessageParameterInt);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kLayerChanged, LayerChangedHandler,
                                              kMessageParameterNone);
}

// Creates a hidden object whose transform is left at its initial placement; GetTransform shares it
// among renderers that have none of their own.
void Renderer::PostInitializeClass()
{
    Orvex::GameObject& go =
        CreateGameObjectWithHideFlags("", true, kIdentityTransformHideFlags, "Transform", nullptr);
    s_IdentityTransform = go.QueryComponentTransform();
}

void Renderer::CleanupClass()
{
    CleanupRendererAnimationBindingInterface();
    // The object itself goes with the scene's objects.
    s_IdentityTransform = nullptr;
}

// Creates the shared transform on demand, so a call before PostInitializeClass, or after
// CleanupClass has dropped the pointer, still gets one.
Transform* Renderer::GetIdentityTransform()
{
    if (s_IdentityTransform == nullptr)
        PostInitializeClass();
    return s_IdentityTransform;
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Renderer, "Renderer")
