/*
 * Keeps a component's levels of detail in step with two outside places: its record in the global
 * manager and the LOD fields of its renderers' scene nodes. Activation, loading and property
 * changes lead to Create, which takes a record and then claims the listed renderers, while
 * Unregister undoes both in the opposite sense. The manager index ties the two together, because
 * each claimed node carries a copy of it and has to be rewritten when the manager moves the
 * record. Transform changes take a shorter path that updates the record in place and leaves the
 * renderers alone.
 */
#include "Runtime/Graphics/LOD/LODGroup.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// The scale bit of a transform change; position sends 1, rotation 2, scale 11.
const int kTransformScaleChanged = 8;

// Relies on the receiver having been passed as a Component pointer, hence the two-step cast.
void LODGroupTransformChangedHandler(void* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(static_cast<Orvex::Component*>(receiver))->OnTransformChanged(data.GetData<int>());
}

// Replaces the level mask on a renderer's first claim and adds to it for further levels: bit 1 and
// then bit 4 give 5. A renderer without a scene handle has no node, so nothing is written.
void WriteNodeLOD(Renderer& renderer, UInt32 groupIndex, UInt32 mask, bool orMask)
{
    const int handle = renderer.GetSceneHandle();
    if (handle == -1)
        return;
    Orvex::SceneNode& node = GetScene().GetNode(handle);
    node.lodDataIndex = 0;
    node.lodGroupIndex = (UInt16)(groupIndex & 0xFFFF);
    node.lodLevelMask = orMask ? (node.lodLevelMask | mask) : mask;
}
} // namespace

// The renderer a reference names: loaded when needed, null when it names nothing or no renderer.
Renderer* ResolveLODRenderer(const PPtr<Renderer>& reference)
{
    const int id = reference.GetInstanceID();
    if (id == 0)
        return nullptr;
    // Resolved as a plain Object so that the class can be checked before the downcast; the ID may
    // name an object of another class.
    Object* object = PPtr<Object>(id);
    if (object == nullptr ||
        !Object::IsDerivedFromClassID(object->GetClassID(), Renderer::GetClassIDStatic()))
        return nullptr;
    return static_cast<Renderer*>(object);
}

LODGroup::LODGroup(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_LocalReferencePoint(0.0f, 0.0f, 0.0f)
    , m_CachedRenderers(label)
{
}

// Unregistering is not done here but in MainThreadCleanup.
LODGroup::~LODGroup() {}

template <class TransferFunction> void LODGroup::LODRenderer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
}

template <class TransferFunction> void LODGroup::LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(fadeMode, "fadeMode");
    transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
    transfer.Transfer(renderers, "renderers");
}

// The order of these calls is the field order in the binary streams, so moving one changes the
// stored layout.
template <class TransferFunction> void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Align();
}

// The explicit instantiation is needed because the body of the Transfer template is visible only
// in this source file.
#define ORVEX_LODGROUP_REDIRECT(TransferType)                                                                \
    void LODGroup::VirtualRedirectTransfer(TransferType& transfer)                                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void LODGroup::Transfer<TransferType>(TransferType&);
ORVEX_LODGROUP_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_LODGROUP_REDIRECT(StreamedBinaryRead<false>)
ORVEX_LODGROUP_REDIRECT(StreamedBinaryRead<true>)
ORVEX_LODGROUP_REDIRECT(SafeBinaryRead)
ORVEX_LODGROUP_REDIRECT(ProxyTransfer)
ORVEX_LODGROUP_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_LODGROUP_REDIRECT

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::SmartReset()
{
    Super::SmartReset();
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    // The levels are appended to the list. Heights fall from level to level because a level's
    // distance limit is size / height: at world size 1 the limits are about 1.67, 3.33 and 10.
    for (float height : heights)
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Each level needs its own bit in an eight-bit mask, so levels past the eighth are dropped.
    if (m_LODs.size() > (size_t)kMaxLODLevels)
        m_LODs.resize(kMaxLODLevels);
}

void LODGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateEnabledState(IsGameObjectActive());
    SyncLODGroupManager();
}

void LODGroup::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (m_LODGroupManagerIndex != -1)
        Unregister();
}

void LODGroup::MainThreadCleanup()
{
    // Renderers and the manager's record hold plain pointers to this group, so both are released
    // before the base teardown goes on.
    Cleanup();
    Super::MainThreadCleanup();
}

bool LODGroup::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

void LODGroup::Unregister()
{
    // The renderers go first: removal can call NotifyLODGroupManagerIndexChange on this very group
    // when its record is the last one, and the emptied list then leaves no node to rewrite.
    ClearCachedRenderers();
    if (m_LODGroupManagerIndex > 0)
        GetLODGroupManager().RemoveLODGroup(m_LODGroupManagerIndex);
    // Set after the removal, since that same notification stores an index in this field.
    m_LODGroupManagerIndex = -1;
}

void LODGroup::Cleanup()
{
    if (m_LODGroupManagerIndex != -1)
        Unregister();
    else
        ClearCachedRenderers();
}

// Expects an unregistered group. The index must be known before the renderers are claimed, as it
// is copied into their nodes. A disabled group still claims its renderers, with index 0.
void LODGroup::Create()
{
    m_LODGroupManagerIndex =
        m_Enabled ? GetLODGroupManager().AddLODGroup(*this, GetWorldReferencePoint()) : 0;
    RegisterCachedRenderers();
}

void LODGroup::UpdateEnabledState(bool active)
{
    // Dropping an existing registration first means that repeated calls with true still leave one
    // record.
    if (m_LODGroupManagerIndex != -1)
        Unregister();
    if (!active)
        return;
    Create();
}

// Rebuilds the registration instead of patching it, so the group may end up at another index: with
// records 1 to 3, syncing the group at 1 moves record 3 to 1 and gives this group 3. An
// unregistered group stays so, and its new values are read at the next Create.
void LODGroup::SyncLODGroupManager()
{
    if (m_LODGroupManagerIndex == -1)
        return;
    Unregister();
    Create();
}

void LODGroup::ClearCachedRenderers()
{
    for (Renderer* renderer : m_CachedRenderers)
    {
        renderer->SetLODGroup(nullptr);
        const int handle = renderer->GetSceneHandle();
        if (handle != -1)
        {
            Orvex::SceneNode& node = GetScene().GetNode(handle);
            node.lodLevelMask = 0;
            node.lodDataIndex = 0;
            node.lodGroupIndex = 0;
        }
    }
    m_CachedRenderers.clear();
}

void LODGroup::RegisterCachedRenderers()
{
    // Levels come from files: a list longer than a mask byte holds is cut here as well.
    const size_t levels = m_LODs.size() < (size_t)kMaxLODLevels ? m_LODs.size() : (size_t)kMaxLODLevels;
    for (size_t level = 0; level < levels; ++level)
    {
        // Level k has bit 1 << k, so a renderer listed in levels 0 and 2 ends with mask 5.
        const UInt32 bit = 1u << level;
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* renderer = ResolveLODRenderer(entry.renderer);
            if (renderer == nullptr)
                continue;
            // The renderer's owner pointer decides the case: unowned is claimed and cached, owned
            // by this group gains another level bit, and owned by another group stays there with a
            // warning.
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                WriteNodeLOD(*renderer, (UInt32)m_LODGroupManagerIndex, bit, false);
                m_CachedRenderers.push_back(renderer);
            }
            else if (owner != this)
            {
                char message[512];
                std::snprintf(message, sizeof(message),
                              "Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                              renderer->GetName(), GetName(), owner->GetName());
                DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, renderer->GetInstanceID());
            }
            else
                WriteNodeLOD(*renderer, (UInt32)m_LODGroupManagerIndex, bit, true);
        }
    }
}

void LODGroup::RemoveFromCachedRenderers(Renderer* renderer)
{
    for (size_t i = 0; i < m_CachedRenderers.size(); ++i)
    {
        if (m_CachedRenderers[i] == renderer)
        {
            // The last entry fills the gap, so the list's order is not kept. The renderer's owner
            // pointer and node are left untouched.
            m_CachedRenderers[i] = m_CachedRenderers.back();
            m_CachedRenderers.pop_back();
            return;
        }
    }
}

// Works from the level lists, not the cached renderers, so it also answers for a renderer this
// group has not claimed. For an unregistered group the index comes out as -1 converted to
// unsigned.
void LODGroup::GetLODGroupIndexAndMask(const Renderer* renderer, UInt32* index, UInt32* mask) const
{
    const int id = renderer->GetInstanceID();
    UInt32 levels = 0;
    const size_t count = m_LODs.size() < (size_t)kMaxLODLevels ? m_LODs.size() : (size_t)kMaxLODLevels;
    for (size_t level = 0; level < count; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
                levels |= 1u << level;
    *index = (UInt32)m_LODGroupManagerIndex;
    *mask = levels;
}

void LODGroup::NotifyLODGroupManagerIndexChange(int index)
{
    m_LODGroupManagerIndex = index;
    for (Renderer* renderer : m_CachedRenderers)
    {
        const int handle = renderer->GetSceneHandle();
        if (handle == -1)
            continue;
        Orvex::SceneNode& node = GetScene().GetNode(handle);
        node.lodDataIndex = 0;
        // Only the index changes; the level masks stay valid because the levels themselves did not
        // move.
        node.lodGroupIndex = (UInt16)(index & 0xFFFF);
    }
}

void LODGroup::OnTransformChanged(int mask)
{
    // Neither an unregistered nor a disabled group has a record to update; Create reads the
    // current transform later.
    if (m_LODGroupManagerIndex < 1)
        return;
    LODGroupManager& manager = GetLODGroupManager();
    // Scale alters the world size and with it every level's distance, so the whole record is
    // refilled. A position change (1) or rotation (2) moves only the reference point, whereas
    // scale sends 11, which contains bit 8.
    if (mask & kTransformScaleChanged)
        manager.UpdateLODGroupParameters(m_LODGroupManagerIndex, *this, GetWorldReferencePoint(),
                                         GetWorldSpaceSize());
    else
        manager.SetWorldReferencePoint(m_LODGroupManagerIndex, GetWorldReferencePoint());
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    SyncLODGroupManager();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    SyncLODGroupManager();
}

void LODGroup::SetLODArray(const LODArray& lods)
{
    m_LODs = lods;
    // Cut before the sync, so that the record and the renderer masks are built from the same
    // levels.
    if (m_LODs.size() > (size_t)kMaxLODLevels)
        m_LODs.resize(kMaxLODLevels);
    SyncLODGroupManager();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    // Disabling on an active object registers again with index 0 instead of releasing the
    // renderers.
    UpdateEnabledState(IsGameObjectActive());
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

// Takes the largest absolute axis scale, so mirroring does not make the size negative: (-3, 2, 1)
// gives 3, and a size of 2 becomes 6 in world space. Without a transform the scale is 1.
float LODGroup::GetWorldSpaceScale() const
{
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    if (transform == nullptr)
        return 1.0f;
    const Vector3f scale = transform->GetWorldScaleLossy();
    float largest = std::fabs(scale.x);
    if (std::fabs(scale.y) > largest)
        largest = std::fabs(scale.y);
    if (std::fabs(scale.z) > largest)
        largest = std::fabs(scale.z);
    return largest;
}

void LODGroup::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              LODGroupTransformChangedHandler, kMessageParameterInt);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(LODGroup, "LODGroup", false)

namespace
{
void RegisterClass_LODGroupReal()
{
    RegisterInitializeClassCallback(LODGroup::GetClassIDStatic(), LODGroup::RegisterClass,
                                    LODGroup::InitializeClass, nullptr, LODGroup::CleanupClass);
}
} // namespace

// Only sets the registration hook; the class is registered when that function is called.
void InstallLODGroupClass()
{
    g_RegisterClassLODGroup = RegisterClass_LODGroupReal;
}
