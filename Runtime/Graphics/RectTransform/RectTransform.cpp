/*
 * Lays out user-interface rectangles. Anchors, anchored position, size delta and pivot are the
 * stored input, and UpdateCachedRect turns them, with the parent's rectangle, into the local
 * position and m_CachedRect. Setters go through DirtyRect, which updates this transform first,
 * then the rect-transform children whose rectangles depend on it, and sends dimension messages
 * from the leaves upwards. Moves made elsewhere arrive through OnTransformChanged and are
 * converted into the anchored position, while the layout's own moves carry an internal bit so that
 * they do not loop back.
 */
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>

namespace UI
{
namespace
{
// All null until SetSpriteQueries installs a table, so SmartReset has to test each pointer before
// calling it.
SpriteQueries gSpriteQueries = {nullptr, nullptr, nullptr, nullptr};

void OnTransformChangedHandler(void* receiver, int, MessageData& data)
{
    // The void pointer is read as a Component pointer first, so that the downcast to RectTransform
    // can apply any base-class offset.
    static_cast<RectTransform*>(static_cast<Orvex::Component*>(receiver))
        ->OnTransformChanged(data.GetData<int>());
}

// Accepts derived classes too. The layout code relies on this test before each static_cast from
// Transform to RectTransform.
bool IsRectTransform(const Transform& transform)
{
    return Object::IsDerivedFromClassID(transform.GetClassID(), RectTransform::GetClassIDStatic());
}

// Has the managed scripting manager been created (manager-context slot 5)?
bool HasScriptingManager()
{
    return GetManagerPtrFromContext(ManagerContext::kMonoManager) != nullptr;
}

void SendDimensionsChanged(Orvex::Component& component)
{
    MessageData data;
    component.SendMessageAny(kOnRectTransformDimensionsChange, data);
}
} // namespace

// The fixed tolerance rules up to a magnitude of 80, where both terms are 0.00008. Above that the
// relative term takes over: at 1000 two values count as equal when less than 0.001 apart.
bool RectTransformApproximately(float a, float b)
{
    return Abs(b - a) < std::max(0.00008f, 0.000001f * std::max(Abs(a), Abs(b)));
}

// The table is held by value, so the caller's struct may go away afterwards, but the functions it
// points to must stay callable.
void SetSpriteQueries(const SpriteQueries* queries)
{
    if (queries != nullptr)
        gSpriteQueries = *queries;
    else
        gSpriteQueries = SpriteQueries{nullptr, nullptr, nullptr, nullptr};
}

// ---------------------------------------------------------------------------------------------
// Construction and the Object slots

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_CachedRect(0.0f, 0.0f, 0.0f, 0.0f)
    , m_AnchorMin(0.5f, 0.5f)
    , m_AnchorMax(0.5f, 0.5f)
    , m_AnchoredPosition(0.0f, 0.0f)
    , m_SizeDelta(100.0f, 100.0f)
    , m_Pivot(0.5f, 0.5f)
{
    // Covers the time before SupportedMessagesDidChange is first called.
    m_HasTransformChangedListener = true;
}

RectTransform::~RectTransform() {}

void RectTransform::Reset()
{
    Super::Reset();
    // These are plain assignments, not setter calls, so they trigger no layout and no message.
    // m_CachedRect keeps its old value until the next layout.
    m_AnchorMin = 0.5f * Vector2f::one;
    m_AnchorMax = 0.5f * Vector2f::one;
    m_AnchoredPosition = Vector2f::zero;
    m_SizeDelta = 100.0f * Vector2f::one;
    m_Pivot = 0.5f * Vector2f::one;
}

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The cached rectangle is not serialized, so it has to be rebuilt from the fields just loaded
    // before managed code is asked to drive them.
    DirtyRectAndNotify();
    if (HasScriptingManager())
        SendReapplyDrivenProperties();
}

// Leaves the transform alone without a game object or a sprite renderer. With a renderer but no
// usable sprite, the size falls back to 1 x 1 and the pivot stays as it is.
void RectTransform::SmartReset()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    Orvex::Component* renderer = gameObject->QueryComponentExactTypeImplementation(kSpriteRendererClassID);
    if (renderer == nullptr)
        return;

    Object* sprite = nullptr;
    if (gSpriteQueries.getRendererSpriteInstanceID != nullptr)
    {
        const int spriteID = gSpriteQueries.getRendererSpriteInstanceID(*renderer);
        sprite = Object::IDToPointer(spriteID);
        // The sprite may be referenced but not loaded yet, so it is read in when the ID lookup
        // finds nothing.
        if (sprite == nullptr)
            sprite = ReadObjectFromPersistentManager(spriteID);
        // A reference to anything but a sprite is bad data and counts as no sprite.
        if (sprite != nullptr && !Object::IsDerivedFromClassID(sprite->GetClassID(), kSpriteClassID))
            sprite = nullptr;
    }
    if (sprite == nullptr || gSpriteQueries.getRect == nullptr ||
        gSpriteQueries.getPixelsToUnits == nullptr || gSpriteQueries.getBounds == nullptr)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }

    const Rectf rect = gSpriteQueries.getRect(*sprite);
    const float pixelsToUnits = gSpriteQueries.getPixelsToUnits(*sprite);
    // Pixels become units: a 64 x 32 sprite at 32 pixels per unit gives a size of 2 x 1.
    const Vector2f size(rect.width / pixelsToUnits, rect.height / pixelsToUnits);
    SetSizeDelta(size);
    // The pivot below divides by both sides, so an empty sprite keeps the current pivot.
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    // The pivot goes where the sprite's own origin lies within its box.
    const AABB bounds = gSpriteQueries.getBounds(*sprite, Vector2f::zero);
    // Centre minus extent is the box's lower-left corner. With size 2 x 1, centre (0, 0) and
    // extent (1, 0.5), that corner is (-1, -0.5) and the pivot becomes (0.5, 0.5).
    SetPivot(Vector2f(-(bounds.m_Center.x - bounds.m_Extent.x) / size.x,
                      -(bounds.m_Center.y - bounds.m_Extent.y) / size.y));
}

void RectTransform::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    // Must follow the base call, so that whatever it stored for this flag is overridden.
    m_HasTransformChangedListener = true;
}

void RectTransform::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Only the broadcast depends on the operation. The managed re-drive below runs for each kind
    // of deactivation.
    if (operation == Orvex::kDeactivateDestroyComponent)
    {
        MessageData data;
        BroadcastMessageAny(kOnRectTransformRemoved, data);
    }
    if (HasScriptingManager())
        SendReapplyDrivenProperties();
}

// ---------------------------------------------------------------------------------------------
// Serialization

template <class TransferFunction> void RectTransform::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this one sequence, which keeps them in step. Reordering or
    // renaming the fields changes the stored format.
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
}

// Pairs each virtual override with an explicit instantiation of Transfer, whose body is visible in
// this source file only. A new transfer type needs a line here as well as its declaration in the
// class.
#define ORVEX_RECTTRANSFORM_REDIRECT(TransferType)                                                           \
    void RectTransform::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void RectTransform::Transfer<TransferType>(TransferType&);
ORVEX_RECTTRANSFORM_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_RECTTRANSFORM_REDIRECT(StreamedBinaryRead<false>)
ORVEX_RECTTRANSFORM_REDIRECT(StreamedBinaryRead<true>)
ORVEX_RECTTRANSFORM_REDIRECT(SafeBinaryRead)
ORVEX_RECTTRANSFORM_REDIRECT(ProxyTransfer)
ORVEX_RECTTRANSFORM_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_RECTTRANSFORM_REDIRECT

// ---------------------------------------------------------------------------------------------
// Layout

const Rectf& RectTransform::GetRect()
{
    // A rectangle of zero size also comes out as four zeros, so it is laid out again on each call.
    // This getter can therefore move the transform and send a change message.
    if (m_CachedRect.x == 0.0f && m_CachedRect.y == 0.0f && m_CachedRect.width == 0.0f &&
        m_CachedRect.height == 0.0f)
        UpdateCachedRect();
    return m_CachedRect;
}

// Only the direct parent counts. For a parent rectangle (-200, -100, 400, 200), x anchors 0 and 1,
// size delta x -20, pivot x 0.5 and anchored x 0, the result starts at -200 + 0 + 10 = -190 and is
// 400 - 20 = 380 wide.
Rectf RectTransform::CalculateRectInParentSpace()
{
    Rectf parentRect;
    Transform* parent = GetParent();
    if (parent != nullptr && IsRectTransform(*parent))
        parentRect = static_cast<RectTransform*>(parent)->GetRect();

    const float minX = parentRect.x + parentRect.width * m_AnchorMin.x;
    const float minY = parentRect.y + parentRect.height * m_AnchorMin.y;
    const float maxX = parentRect.x + parentRect.width * m_AnchorMax.x;
    const float maxY = parentRect.y + parentRect.height * m_AnchorMax.y;
    return Rectf(minX + m_AnchoredPosition.x - m_Pivot.x * m_SizeDelta.x,
                 minY + m_AnchoredPosition.y - m_Pivot.y * m_SizeDelta.y, maxX - minX + m_SizeDelta.x,
                 maxY - minY + m_SizeDelta.y);
}

Vector3f RectTransform::CalculateLocalPosition()
{
    const Rectf r = CalculateRectInParentSpace();
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, m_LocalPosition.z);
}

// Updates this transform alone. Callers use the returned bits to decide whether descendants and
// listeners need to hear of it.
int RectTransform::UpdateCachedRect()
{
    int result = 0;
    const Rectf r = CalculateRectInParentSpace();
    const Vector3f position(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, m_LocalPosition.z);
    if (!(position == m_LocalPosition))
    {
        // Stored before the message goes out, so handlers read the new local position. They still
        // see the previous m_CachedRect, which is replaced further down.
        m_LocalPosition = position;
        m_PendingChanges |= kChangedPosition;
        // The internal bit keeps OnTransformChanged from folding this move back in.
        SendTransformChanged(kChangedPosition | kChangedInternally);
        result |= kLocalPositionChanged;
    }

    // Taken relative to the pivot point, so x is minus pivot times width: pivot 0.25 and width 200
    // give -50. A pure move therefore leaves this rectangle unchanged.
    const Rectf rect(r.x - position.x, r.y - position.y, r.width, r.height);
    if (rect != m_CachedRect)
    {
        m_CachedRect = rect;
        result |= kRectChanged;
    }
    return result;
}

void RectTransform::DirtyRectAndNotify()
{
    // Children are laid out against this rectangle in its own space, so a change of position alone
    // does not affect their layout.
    if ((UpdateCachedRect() & kRectChanged) == 0)
        return;
    DirtyRectRecurse(*this);
    SendDimensionsChanged(*this);
}

void RectTransform::DirtyRect()
{
    DirtyRectAndNotify();
}

void RectTransform::DirtyRectRecurse(Transform& t)
{
    // Handlers may re-parent: the count is read again after every child.
    for (int i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& child = t.GetChild(i);
        // Skipping the child skips its whole subtree. Rect transforms below it see a parent
        // without a rectangle, so nothing changes for them.
        if (!IsRectTransform(child))
            continue;
        RectTransform& rectChild = static_cast<RectTransform&>(child);
        // Ends the descent where the change stops mattering. A child whose two anchors coincide,
        // for example, keeps its size when the parent grows, though UpdateCachedRect may still
        // move it.
        if ((rectChild.UpdateCachedRect() & kRectChanged) == 0)
            continue;
        DirtyRectRecurse(rectChild);
        SendDimensionsChanged(rectChild);
    }
}

// The comparison is with the stored value, so steps below the tolerance are dropped and do not add
// up: moving from 10 to 10.00005 changes nothing. If one component differs enough, both are
// stored.
void RectTransform::SetVectorApproximately(Vector2f& field, const Vector2f& value)
{
    if (RectTransformApproximately(field.x, value.x) && RectTransformApproximately(field.y, value.y))
        return;
    field = value;
    DirtyRect();
}

void RectTransform::SetAnchoredPosition(const Vector2f& position)
{
    SetVectorApproximately(m_AnchoredPosition, position);
}

void RectTransform::SetSizeDelta(const Vector2f& sizeDelta)
{
    SetVectorApproximately(m_SizeDelta, sizeDelta);
}

void RectTransform::SetPivot(const Vector2f& pivot)
{
    SetVectorApproximately(m_Pivot, pivot);
}

void RectTransform::GetLocalCorners(Vector3f corners[4])
{
    // A copy, since GetRect returns a reference to the cache, which a later layout overwrites.
    const Rectf r = GetRect();
    corners[0] = Vector3f(r.x, r.y, 0.0f);
    corners[1] = Vector3f(r.x, r.y + r.height, 0.0f);
    corners[2] = Vector3f(r.x + r.width, r.y + r.height, 0.0f);
    corners[3] = Vector3f(r.x + r.width, r.y, 0.0f);
}

void RectTransform::GetWorldCorners(Vector3f corners[4])
{
    GetLocalCorners(corners);
    for (int i = 0; i < 4; ++i)
        corners[i] = TransformPoint(corners[i]);
}

void RectTransform::GetWorldSpace(Vector3f& position, Rectf& rect)
{
    // The rectangle comes first because GetRect may run a pending layout, which can change the
    // local position that the world position depends on.
    rect = GetRect();
    position = GetPosition();
}

void RectTransform::SetWorldSpace(Vector3f& position, Rectf& rect)
{
    // Lays out against the present parent, to learn what width and height the current size delta
    // gives there. If the saved width is 100 and it now comes out as 150, the size delta drops by
    // 50.
    UpdateCachedRect();
    m_SizeDelta.x += rect.width - m_CachedRect.width;
    m_SizeDelta.y += rect.height - m_CachedRect.height;
    UpdateCachedRect();

    // The world offset, as a direction in the parent's space (this transform's for a root).
    const Vector3f d = position - GetPosition();
    Transform* parent = GetParent();
    const Matrix4x4f m = parent != nullptr ? parent->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // Only the 3 x 3 part of the matrix is used, because an offset must not pick up the
    // translation. The z result is dropped, as the anchored position has two components.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;

    DirtyRectAndNotify();
}

void RectTransform::OnTransformChanged(int mask)
{
    if (mask & kChangedHierarchy)
    {
        // The layout fields keep their values and are applied to the new parent's rectangle. This
        // branch wins even when the position bit is set too.
        DirtyRectAndNotify();
        return;
    }
    // Only a move from outside the layout: not the layout's own (internal) nor a sibling move.
    if ((mask & (kChangedPosition | kChangedInternally | kChangedSiblingOrder)) != kChangedPosition)
        return;
    // This is where the layout would put the pivot, so the difference from m_LocalPosition is the
    // outside move. With anchored x 10, a layout position of 10 and a new local x of 25, anchored
    // x becomes 25.
    const Vector3f pivotPoint = CalculateLocalPosition();
    SetAnchoredPosition(Vector2f(m_AnchoredPosition.x + (m_LocalPosition.x - pivotPoint.x),
                                 m_AnchoredPosition.y + (m_LocalPosition.y - pivotPoint.y)));
}

// The callers here check HasScriptingManager first. This transform's managed object is the only
// argument.
void RectTransform::SendReapplyDrivenProperties()
{
    ScriptingInvocation invocation("OrvexEngine.dll", "OrvexEngine", "RectTransform",
                                   "SendReapplyDrivenProperties");
    // An engine assembly that failed to load has no such method: nothing to call.
    if (invocation.method.method == nullptr)
        return;
    invocation.argumentList.AddObject(GetCachedScriptingObject());
    invocation.Invoke();
}

// ---------------------------------------------------------------------------------------------
// Registration

void RectTransform::InitializeClass()
{
    // Files written before the layout fields stored the anchored position as "m_Position".
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    // The registered parameter type has to match the GetData<int> call in the handler, which reads
    // the change mask.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              OnTransformChangedHandler, kMessageParameterInt);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(RectTransform, "RectTransform", true)

void RegisterClass_RectTransform()
{
    RegisterInitializeClassCallback(RectTransform::GetClassIDStatic(), RectTransform::RegisterClass,
                                    RectTransform::InitializeClass, nullptr, RectTransform::CleanupClass);
}
} // namespace UI

void RegisterClass_RectTransform()
{
    // The qualification matters: without UI:: this function would call itself.
    UI::RegisterClass_RectTransform();
}
