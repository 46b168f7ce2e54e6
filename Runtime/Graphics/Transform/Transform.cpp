/*
 * Keeps a node of the scene hierarchy: a local position, rotation and scale, a father pointer and
 * an ordered child list, from which world poses and matrices are worked out by walking up the
 * fathers. Setters write the local values and end in SendTransformChanged, which drops the cached
 * world matrix, tells listeners and repeats the notice through the subtree; the variants without
 * notification leave that send to the caller. CalculateTransformMatrix fills the caches again on
 * demand, from the nearest ancestor with a valid one down to the transform asked for. The upward
 * walks end at a null father, so SetParent refuses loops and CheckConsistency breaks those that
 * loaded data brings in. m_LocalScaleType must follow every change of m_LocalScale, because the
 * matrix and inverse code skips the scale on its word.
 */
#include "Runtime/Graphics/Transform/Transform.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <vector>

using Orvex::GameObject;

namespace
{
// Absolute, and applied to each comparison by itself: a scale of 1.00005 on all axes still counts
// as no scale, and the matrices then leave it out.
const float kScaleTypeTolerance = 0.0001f;
// Squared, so that it compares directly with SqrMagnitude and no square root is needed.
const float kOnCompareDistanceSqr = 0.00001f * 0.00001f;
// Beyond this many ancestors the chain is cut and the rest multiplied in one product.
const int kMaxCachedChain = 30;

enum
{
    kTransformMetaFlags = 0x800,
    kChildrenMetaFlags = 0x10041,
    kFatherMetaFlags = 0x10001,
};

// No tolerance here: the setters use this to skip a write and its notice, so even the smallest
// real change must get through. Zero and negative zero compare equal and count as unchanged.
inline bool ExactlyEqual(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z; // a NaN always counts as changed
}

inline bool ExactlyEqual(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A flattened axis, with a scale of zero or nearly so, has no inverse. Giving 0 instead of
// dividing keeps infinities out of the inverse transforms; the coordinate on that axis simply
// comes out as 0.
inline float InverseSafe(float f)
{
    return Abs(f) > Vector3f::epsilon ? 1.0f / f : 0.0f;
}

inline Vector3f InverseSafe(const Vector3f& v)
{
    return Vector3f(InverseSafe(v.x), InverseSafe(v.y), InverseSafe(v.z));
}

inline Vector3f ScaleVector(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

// R(rotation) x S(scale).
Matrix3x3f RotationAndScale(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    m.Scale(scale);
    return m;
}

// Bits 0 and 1 set means non-uniform wins over uniform.
inline UInt8 FinishTransformType(UInt8 type)
{
    if (type & kTransformTypeNonUniformScale)
        type &= (UInt8)~kTransformTypeUniformScale;
    // The mirrored bit passes through untouched; only the uniform bit is ever taken away.
    return type;
}

// Tests the bits rather than comparing floats: infinities and NaNs are the values whose eight
// exponent bits are all set. 1.0f is 0x3F800000, which masks to 0x3F800000 and passes as finite;
// infinity is 0x7F800000 and matches the mask.
inline bool HasNonFiniteBits(float f)
{
    UInt32 bits;
    memcpy(&bits, &f, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
}

inline float ZeroIfNotFinite(float f)
{
    return HasNonFiniteBits(f) ? 0.0f : f;
}

// Snaps a value lying within 0.00001 of a whole number onto it and returns others as they are.
// 2.999995 splits into 2 and about 0.999995, so it becomes 3; 0.1 has a fraction between the two
// limits and stays 0.1.
float MakeNiceFloat(float f)
{
    UInt32 bits;
    memcpy(&bits, &f, sizeof(bits));
    // The unbiased power of two: 1.0f stores 127 and gives 0, while infinities and NaNs store 255
    // and give 128.
    const int exponent = (int)((bits >> 23) & 0xFF) - 127;
    // From 2^24 on a float has no fraction bits left, so there is nothing to snap. This exit also
    // keeps infinities, NaNs and values too big for an int away from the cast below.
    if (exponent > 23)
        return f;
    const bool negative = (bits & 0x80000000u) != 0;
    // Magnitudes below 2^-23 become zero but keep their sign.
    if (exponent < -23)
        return negative ? -0.0f : 0.0f;
    // The work is done on the magnitude because the int cast cuts towards zero; the sign goes back
    // on at the end, so -2.999995 becomes -3 just as the positive value becomes 3.
    const float magnitude = Abs(f);
    const float whole = (float)(int)magnitude;
    const float fraction = magnitude - whole;
    float result = magnitude;
    if (fraction < 0.00001f)
        result = whole;
    else if (fraction > 0.99999f)
        result = whole + 1.0f;
    return negative ? -result : result;
}

// Resolves a stored reference to a transform; anything else is bad data and reads as null.
Transform* ResolveTransformReference(int instanceID, bool threaded, const Object& context)
{
    Object* object = PreallocateObjectFromPersistentManager(instanceID, threaded);
    if (object == nullptr)
        return nullptr;
    // The class must be checked before the static_cast below, since the reference comes from data
    // and may name an object of another class. Derived classes, such as a rect transform, pass.
    if (!Object::IsDerivedFromClassID(object->GetClassID(), Transform::GetClassIDStatic()))
    {
        DebugStringToFile("The transform's hierarchy reference points at an object that is not a transform.",
                          0, __FILE__, __LINE__, kLogModeError, context.GetInstanceID());
        return nullptr;
    }
    return static_cast<Transform*>(object);
}

// The recursive file lock lets a read in progress ask for the path.
void LogDroppedChildren(const Transform& transform, int count)
{
    // Through the interface: the object model does not link the persistent manager itself.
    IPersistentManager* manager = GetPersistentManagerPtr();
    // The path only helps the message, so without a manager the error is still logged, with an
    // empty one.
    const std::string path =
        manager != nullptr ? manager->GetPathName(transform.GetInstanceID()) : std::string();
    DebugStringToFile(
        Format("The transform of game object '%s' in '%s': %d child reference(s) name no "
               "transform and were dropped.",
               transform.GetGameObjectPtr() != nullptr ? transform.GetGameObjectPtr()->GetName() : "",
               path.c_str(), count),
        0, __FILE__, __LINE__, kLogModeError, transform.GetInstanceID());
}

// Whether a read ran past its data (writers never fail).
template <class TransferFunction> bool TransferFailed(const TransferFunction& transfer)
{
    return transfer.HasFailed();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Scale types

TransformType CalculateLocalScaleType(const Vector3f& scale)
{
    // Comparing x with y and y with z is enough to call the scale uniform, though x and z may then
    // differ by up to twice the tolerance. A NaN fails the comparisons and ends up as non-uniform.
    if (Abs(scale.x - scale.y) <= kScaleTypeTolerance && Abs(scale.y - scale.z) <= kScaleTypeTolerance)
    {
        // All axes are already known to be about equal, so x stands for the three of them.
        if (Abs(scale.x - 1.0f) <= kScaleTypeTolerance)
            return kTransformTypeNoScale;
        // A negative uniform scale mirrors and counts as non-uniform.
        if (scale.x < 0.0f)
            return (TransformType)(kTransformTypeNonUniformScale | kTransformTypeMirrored);
        // (2, 2, 2) ends here, and so does (0, 0, 0).
        return kTransformTypeUniformScale;
    }
    // An odd number of negative axes flips handedness: (1, -1, 1) has the product -1 and is
    // mirrored, while (-1, -1, 1) has the product 1, amounts to a half turn, and is plain
    // non-uniform.
    if (scale.x * scale.y * scale.z < 0.0f)
        return (TransformType)(kTransformTypeNonUniformScale | kTransformTypeMirrored);
    return kTransformTypeNonUniformScale;
}

// Folds one more level into a chain's type. Both arguments are treated alike, so the walks may
// combine from the leaf up or from the root down and reach the same answer.
TransformType CombineTransformType(UInt8 parentCombined, UInt8 localType)
{
    // The scale bits add up over the chain: a uniform parent over a non-uniform child sets both,
    // and FinishTransformType then keeps only non-uniform.
    UInt8 type =
        (UInt8)((parentCombined | localType) & (kTransformTypeUniformScale | kTransformTypeNonUniformScale));
    // Two mirrorings cancel, hence the exclusive or: mirrored under mirrored comes out unmirrored,
    // while mirrored under a plain parent stays mirrored.
    type |= (UInt8)((parentCombined ^ localType) & kTransformTypeMirrored);
    return (TransformType)FinishTransformType(type);
}

// ---------------------------------------------------------------------------------------------
// Construction and the Object slots

Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_LocalRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_LocalPosition(0.0f, 0.0f, 0.0f)
    , m_LocalScale(0.0f, 0.0f, 0.0f)
    , m_WorldMatrixCacheType(kTransformTypeNoScale)
    , m_WorldMatrixCacheValid(false)
    , m_HasChanged(true)
    , m_PendingChanges(kChangedTRS)
    , m_LocalScaleType(kTransformTypeNoScale)
    , m_HasTransformChangedListener(false)
    , m_Children(label)
    , m_Father(nullptr)
{
}

Transform::~Transform() {}

// Puts the transform at identity. Without a game object nobody can be told, so the cache and the
// changed flag are set by hand before the test instead of being left to SendTransformChanged.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateLocalScaleType();
    m_WorldMatrixCacheValid = false;
    m_HasChanged = true;
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kChangedTRS);
}

// In the default mode the local fields may just have been filled from data, bypassing the setters,
// so everything derived from them is rebuilt: the caches of the whole subtree, then the scale
// type, and only then the notice, whose handlers may ask for matrices.
void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode != kAwakeFromLoadDefault)
        return;
    SetCacheDirty();
    RecalculateLocalScaleType();
    SendTransformChanged(kChangedTRS | kChangedInternally);
}

// Reports the transform-changed bit only while something on the game object handles that message;
// SupportedMessagesDidChange turns the mask into m_HasTransformChangedListener.
int Transform::CalculateSupportedMessages()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kTransformChanged))
        return Orvex::kSupportsTransformChanged;
    return 0;
}

// Keeps the answer as a flag so that SendTransformChanged, which runs on every move, needs no
// query of the game object.
void Transform::SupportedMessagesDidChange(int mask)
{
    m_HasTransformChangedListener = (mask & Orvex::kSupportsTransformChanged) != 0;
}

// Repairs the local values and the links so that the other methods can rely on them: no loop among
// the fathers, this transform present in its father's list, and each child non-null, listed once
// and pointing back here.
void Transform::CheckConsistency()
{
    // Before the component's own repairs: those send messages whose receivers walk up from here.
    BreakFatherCycle();
    Super::CheckConsistency();

    // One NaN or infinity would spread through every product below this transform, so bad
    // components become 0. The rotation is normalized only after that, because a bad component
    // would spoil all four in the division.
    for (int i = 0; i < 4; ++i)
        m_LocalRotation[i] = ZeroIfNotFinite(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        m_LocalPosition[i] = ZeroIfNotFinite(m_LocalPosition[i]);
        m_LocalScale[i] = ZeroIfNotFinite(m_LocalScale[i]);
    }
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    // The repairs may have relinked this transform.
    BreakFatherCycle();
    // The father pointer wins over the list: if the father does not know this child, it is added
    // at the end. This runs after the loop check, which may have cleared m_Father.
    if (m_Father != nullptr && m_Father->Find(this) == m_Father->end())
        m_Father->m_Children.push_back(this);

    size_t i = 0;
    // The index moves on only when the child is kept; after an erase the next child already sits
    // at the same index.
    while (i < m_Children.size())
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            DebugStringToFile("CheckConsistency: Transform child can't be loaded", 0, __FILE__, __LINE__,
                              kLogModeError, GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        // The child's own father pointer decides, so a stale entry is dropped from this list and
        // the child itself is left alone.
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child has another parent", child);
            continue;
        }
        bool removed = false;
        // Later repeats are erased and the first one stays, which keeps the child's place in the
        // order. With the list A, B, A the second A goes and A remains at index 0.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child);
        ++i;
    }
}

// Detaches one transform and returns whether there was a loop to break. Cutting a single link is
// enough, since each transform has just one father and the chain above can hold only one loop.
bool Transform::BreakFatherCycle()
{
    // A father chain that comes back on itself would make every walk up or down it endless; the
    // transform where the walk from here enters the cycle leaves its father.
    Transform* entry = FindFatherCycleEntry();
    if (entry == nullptr)
        return false;
    ErrorStringObject("CheckConsistency: Transform is its own ancestor; detached from its parent", entry);
    // The father's list must be cleaned while m_Father still names it.
    entry->m_Father->RemoveFromChildList(entry);
    entry->m_Father = nullptr;
    return true;
}

// Returns the first transform on the way up that belongs to a loop, or null if the chain ends.
// With fathers A to B, B to C, C to D and D back to B, the walkers from A meet at D; stepping on
// from A and from D, both reach B, the entry.
Transform* Transform::FindFatherCycleEntry()
{
    // Two walkers up the chain, one twice as fast: they meet only inside a cycle.
    Transform* slow = this;
    Transform* fast = this;
    for (;;)
    {
        // The fast walker runs ahead, so it alone has to look for the end of the chain, and it
        // must test both links before its double step.
        if (fast->m_Father == nullptr || fast->m_Father->m_Father == nullptr)
            return nullptr;
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        if (slow == fast)
            break;
    }
    // From here and from the meeting point at one step each, the walkers meet where the chain
    // enters the cycle.
    slow = this;
    while (slow != fast)
    {
        slow = slow->m_Father;
        fast = fast->m_Father;
    }
    // If this transform is itself in the loop the walkers meet right here, so the result is this
    // transform; one that is its own father is found the same way.
    return slow;
}

// ---------------------------------------------------------------------------------------------
// Serialization

template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the layout of the binary data, the base's fields first;
    // changing it would make a plain binary read take the wrong bytes.
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kTransformMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kTransformMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kTransformMetaFlags);
    if (transfer.IsReading())
        RecalculateLocalScaleType();

    // Without links only the local pose is transferred, and m_Children and m_Father keep what they
    // held.
    if (transfer.GetFlags() & kTransferSkipObjectLinks)
        return;

    // In memory the links are pointers; in files they are references.
    std::vector<PPtr<Transform>> children;
    // The references start from the current links, so a write or a remapping pass has something to
    // work on. Children are filled in only when not reading, because a read supplies them itself.
    PPtr<Transform> father(m_Father);
    if (!transfer.IsReading())
    {
        children.reserve(m_Children.size());
        for (size_t i = 0; i < m_Children.size(); ++i)
            children.push_back(PPtr<Transform>(m_Children[i]));
    }
    transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);
    // Reading, or a remapping pass that rewrites references: the links take the objects found.
    if (!transfer.IsReadingPPtr() || TransferFailed(transfer))
        return;

    const bool threaded = transfer.IsThreadedLoading();
    // The old list is dropped only after the failure test above, so a read that ran out of data
    // leaves the existing links as they were.
    m_Children.clear();
    m_Children.reserve(children.size());
    int unresolved = 0;
    for (size_t i = 0; i < children.size(); ++i)
    {
        // Hierarchy walks expect a transform in every slot: a reference that names none is dropped.
        if (Transform* child = ResolveTransformReference(children[i].GetInstanceID(), threaded, *this))
            m_Children.push_back(child);
        else
            ++unresolved;
    }
    if (unresolved != 0)
        LogDroppedChildren(*this, unresolved);
    // A father reference that names no transform makes this a root. Both directions of the link
    // are taken from the data as they stand; agreement between them is the work of
    // CheckConsistency.
    m_Father = ResolveTransformReference(father.GetInstanceID(), threaded, *this);
}

// Each use defines one override and also instantiates Transfer for that type, because the
// template's body is in this source file and other files could not instantiate it. A new transfer
// type needs a line below as well as its declaration.
#define ORVEX_TRANSFORM_REDIRECT(TransferType)                                                               \
    void Transform::VirtualRedirectTransfer(TransferType& transfer)                                          \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Transform::Transfer<TransferType>(TransferType&);
ORVEX_TRANSFORM_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TRANSFORM_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TRANSFORM_REDIRECT(RemapPPtrTransfer)
ORVEX_TRANSFORM_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TRANSFORM_REDIRECT(SafeBinaryRead)
ORVEX_TRANSFORM_REDIRECT(ProxyTransfer)
ORVEX_TRANSFORM_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_TRANSFORM_REDIRECT

// ---------------------------------------------------------------------------------------------
// Hierarchy

Transform::iterator Transform::Find(const Transform* child)
{
    iterator it = m_Children.begin();
    for (; it != m_Children.end(); ++it)
        if (*it == child)
            break;
    return it;
}

// Takes out the first entry for the child and closes the gap, so the order of the others stays. A
// child that is not listed is no error. The child's m_Father is untouched; the caller has to deal
// with it.
void Transform::RemoveFromChildList(Transform* child)
{
    iterator it = Find(child);
    if (it != m_Children.end())
        m_Children.erase(it);
}

void Transform::ClearChild(Transform* child)
{
    RemoveFromChildList(child);
}

// Only children that still point here are cut loose, so one that has been linked elsewhere keeps
// its new father. The child list itself is not emptied.
void Transform::ClearChildrenParentPointer()
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] != nullptr && m_Children[i]->m_Father == this)
            m_Children[i]->m_Father = nullptr;
}

Transform* Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

// Counts the fathers: a root has depth 0, its child 1.
int GetTransformDepth(const Transform& transform)
{
    int depth = 0;
    for (const Transform* t = transform.GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

// Climbs from t rather than searching below the ancestor, so the cost is the depth and not the
// size of the subtree. SetParent and MoveAfter use it to refuse moves into the transform's own
// subtree.
bool IsChildOrSameTransform(const Transform& t, const Transform& ancestor)
{
    for (const Transform* p = &t; p != nullptr; p = p->GetParent())
        if (p == &ancestor)
            return true;
    return false;
}

// A root gives 0. A transform that its father does not list gives the number of siblings, one past
// the last valid index.
int Transform::GetOrder() const
{
    if (m_Father == nullptr)
        return 0;
    const TransformComList& siblings = m_Father->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == this)
            return (int)i;
    return (int)siblings.size();
}

Transform* Transform::FindPreviousSibling() const
{
    if (m_Father == nullptr)
        return nullptr;
    const TransformComList& siblings = m_Father->m_Children;
    // Starts at 1 because the first child has nobody before it; it falls through to null.
    for (size_t i = 1; i < siblings.size(); ++i)
        if (siblings[i] == this)
            return siblings[i - 1];
    return nullptr;
}

// Changes the links on both sides and nothing else: no loop or activation checks, no messages and
// no change to the caches. Use SetParent where any of those matter.
void Transform::SetParentInternal(Transform* parent)
{
    if (parent == m_Father)
        return;
    if (m_Father != nullptr)
        m_Father->RemoveFromChildList(this);
    if (parent != nullptr)
        parent->m_Children.push_back(this);
    m_Father = parent;
}

// Moves the transform under a new father, or makes it a root for null. True means the transform
// now has the requested father, including when it already had it; false means the request was
// refused before any link changed.
bool Transform::SetParent(Transform* parent, SetParentOption options)
{
    if (parent == m_Father)
        return true;

    GameObject* gameObject = GetGameObjectPtr();
    GameObject* parentGameObject = parent ? parent->GetGameObjectPtr() : nullptr;
    GameObject* oldParentGameObject = m_Father ? m_Father->GetGameObjectPtr() : nullptr;
    if ((gameObject != nullptr && gameObject->IsDestroying()) ||
        (parentGameObject != nullptr && parentGameObject->IsDestroying()))
        return false;

    // The old and the new parent may be in the middle of walking their children to switch them on
    // or off, and changing the lists then would upset that walk.
    if ((oldParentGameObject != nullptr && oldParentGameObject->IsActivating()) ||
        (parentGameObject != nullptr && parentGameObject->IsActivating()))
    {
        DebugStringToFile("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }

    // Hanging a transform below itself or one of its descendants would close a loop, and the walks
    // up the fathers would no longer end.
    if (parent != nullptr && IsChildOrSameTransform(*parent, *this))
        return false;

    const bool silent = (options & kParentSilent) != 0;
    const bool keepWorldPose = (options & kParentKeepWorldPose) != 0;

    // Sent before the links change, so that handlers still see the old hierarchy.
    if (!silent)
        SendBeforeParentingChanged();

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    // The world pose has to be read now, through the old fathers; once relinked the same calls
    // would give the pose under the new ones.
    if (keepWorldPose)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = GetWorldRotationAndScale();
    }
    // A rect transform also keeps its world rectangle.
    UI::RectTransform* rectTransform = GetClassID() == UI::RectTransform::GetClassIDStatic()
                                           ? static_cast<UI::RectTransform*>(this)
                                           : nullptr;
    Vector3f rectPosition;
    Rectf worldRect;
    if (keepWorldPose && rectTransform != nullptr)
        rectTransform->GetWorldSpace(rectPosition, worldRect);

    Transform* oldParent = m_Father;
    if (oldParent != nullptr)
        oldParent->RemoveFromChildList(this);
    if (parent != nullptr)
        parent->m_Children.push_back(this);
    m_Father = parent;

    if (!silent)
    {
        int mask = kChangedHierarchy | kChangedTRS;
        if (keepWorldPose)
        {
            // The rotation goes first because the scale is then solved against the new father
            // together with the rotation already stored. A child at world x = 7 moved below an
            // unscaled, unrotated father at x = 5 gets the local x = 2.
            SetPositionAndRotationSafeWithoutNotification(worldPosition, worldRotation);
            SetWorldRotationAndScaleWithoutNotification(worldRotationAndScale);
            if (rectTransform != nullptr)
                rectTransform->SetWorldSpace(rectPosition, worldRect);
            // The world pose was kept, so only the hierarchy is reported as changed; otherwise the
            // new father may have moved everything and the pose bits stay in.
            mask = kChangedHierarchy;
        }
        // The transform's own notice comes first, then both parents hear that their children
        // changed. By now the links are final on both sides.
        SendTransformChanged(mask);

        MessageData data;
        if (oldParent != nullptr && oldParent->GetGameObjectPtr() != nullptr)
            oldParent->GetGameObjectPtr()->SendMessageAny(kTransformChildrenChanged, data);
        if (parent != nullptr && parent->GetGameObjectPtr() != nullptr)
            parent->GetGameObjectPtr()->SendMessageAny(kTransformChildrenChanged, data);
    }

    // A silent move sends no notice that would drop the caches, so they are dropped here; they
    // hold products with the old fathers, for the whole subtree.
    SetCacheDirty();
    return true;
}

void Transform::RemoveFromParent(bool notify)
{
    if (m_Father == nullptr)
        return;
    if (notify && GetGameObjectPtr() != nullptr)
        SendBeforeParentingChanged();

    Transform* parent = m_Father;
    // The last child is popped straight off without a search; others go through the list.
    TransformComList& siblings = parent->m_Children;
    if (!siblings.empty() && siblings.back() == this)
        siblings.pop_back();
    else
        parent->RemoveFromChildList(this);

    if (notify && GetGameObjectPtr() != nullptr)
    {
        SendTransformChanged(kChangedHierarchy);
        if (parent->GetGameObjectPtr() != nullptr)
        {
            MessageData data;
            parent->GetGameObjectPtr()->SendMessageAny(kTransformChildrenChanged, data);
        }
    }
}

// Moves the transform to an index among its siblings. Asking A in A, B, C, D for index 2 first
// leaves B, C, D and then inserts at 2, giving B, C, A, D, so the index is the final one.
void Transform::SetSiblingIndexInternal(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformComList& siblings = m_Father->m_Children;
    const size_t count = siblings.size();
    // The unsigned cast turns a negative index into a huge one, so a single comparison covers both
    // ends.
    if ((size_t)(unsigned)index < count && siblings[(size_t)(unsigned)index] == this)
        return;

    // Clamps to the last place; -1 therefore means the end. The test for an empty list keeps count
    // - 1 from wrapping round.
    size_t target = 0;
    if (count != 0)
        target = (size_t)(unsigned)index < count - 1 ? (size_t)(unsigned)index : count - 1;

    m_Father->RemoveFromChildList(this);
    siblings.insert(siblings.begin() + target, this);
    if (notify)
        SendTransformChanged(kChangedSiblingOrder);
}

// Puts the transform right behind the given sibling, or in front of all others for null.
void Transform::MoveAfter(const Transform* sibling)
{
    if (m_Father == nullptr)
        return;
    TransformComList& siblings = m_Father->m_Children;
    if (sibling != nullptr)
    {
        if (IsChildOrSameTransform(*sibling, *this) || siblings.size() < 2)
            return;
        m_Father->RemoveFromChildList(this);
        // Looked up after the removal, because erasing shifts the later entries and invalidates
        // iterators to them. A sibling that is last, or that the father does not list, sends this
        // transform to the end.
        iterator it = m_Father->Find(sibling);
        if (it != siblings.end() && it + 1 != siblings.end())
            siblings.insert(it + 1, this);
        else
            siblings.push_back(this);
    }
    else
    {
        if (!siblings.empty() && siblings.front() == this)
            return;
        m_Father->RemoveFromChildList(this);
        siblings.insert(siblings.begin(), this);
    }
    SendTransformChanged(kChangedSiblingOrder);
}

void Transform::SendBeforeParentingChanged()
{
    MessageData data;
    BroadcastMessageAny(kBeforeTransformParentChanged, data);
}

// Reaches the own game object first and then the children depth first, so a parent always hears a
// message before its descendants. Transforms without a game object are passed over, but their
// children are still visited.
void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GetGameObjectPtr() != nullptr)
        GetGameObjectPtr()->SendMessageAny(message, data);
    // Handlers may change the child list; it is read afresh each step.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->BroadcastMessageAny(message, data);
}

// The scale type is copied along so that it keeps matching the scale. Neither the cached matrix
// nor the pending bits are touched, so the caller must see to the notice.
void Transform::CopyTRSNoNotification(const Transform& other)
{
    m_LocalRotation = other.m_LocalRotation;
    m_LocalPosition = other.m_LocalPosition;
    m_LocalScale = other.m_LocalScale;
    m_LocalScaleType = other.m_LocalScaleType;
}

Vector3f MakeNice(const Vector3f& value)
{
    return Vector3f(MakeNiceFloat(value.x), MakeNiceFloat(value.y), MakeNiceFloat(value.z));
}

// The rotation is left out: rounding its components one by one would take it off unit length.
void Transform::MakeEditorValuesLookNice()
{
    m_LocalScale = MakeNice(m_LocalScale);
    m_LocalPosition = MakeNice(m_LocalPosition);
}

// ---------------------------------------------------------------------------------------------
// Path lookup

namespace
{
const char* GetTransformName(const Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// Nesting of the relative search; a deeper search yields null.
int s_FindPathRecursionLimit = 0;

// Counts the calls in progress by scope, so every return of the search lowers the counter again.
struct FindPathRecursionGuard
{
    FindPathRecursionGuard() { ++s_FindPathRecursionLimit; }
    ~FindPathRecursionGuard() { --s_FindPathRecursionLimit; }
};

// Tries each object of one list as the start of the path. For "Car/Wheel" an object named "Car"
// matches 3 characters and is followed by a slash, leaving "Wheel"; one named "Ca" is followed by
// "r" and is rejected.
Transform* FindActiveTransformWithPathInList(Orvex::GameObjectListNode& head, const char* path, bool absolute)
{
    // The list is circular and the head is only its marker, so reaching the head again ends the
    // walk and an empty list ends at once.
    for (Orvex::GameObjectListNode* node = head.m_Next; node != &head; node = node->m_Next)
    {
        GameObject* gameObject = node->m_Data;
        const char* name = gameObject->GetName();
        const size_t length = strlen(name);
        // The name must be a whole path component, not a prefix of one.
        if (strncmp(path, name, length) != 0 || (path[length] != '\0' && path[length] != '/'))
            continue;
        Transform* transform = gameObject->QueryComponentTransform<Transform>();
        // A path with a leading slash starts at a root; without one, an object at any depth may
        // match the first component.
        if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
            continue;
        const char* rest = path + length;
        if (*rest == '/')
            ++rest;
        // Nothing left means the object itself was asked for; a trailing slash, as in "Car/",
        // gives the same result.
        if (*rest == '\0')
            return transform;
        // A failed search below does not end the walk: another object with the same name may have
        // the rest of the path.
        if (Transform* found = FindRelativeTransformWithPath(*transform, rest, true))
            return found;
    }
    return nullptr;
}
} // namespace

// Searches the transform itself and then its subtree depth first, in child order, for an exact
// name; with several matches the first in that order is returned.
Transform* FindTransformWithName(Transform* transform, const char* name)
{
    if (transform == nullptr)
        return nullptr;
    if (strcmp(GetTransformName(*transform), name) == 0)
        return transform;
    for (Transform::iterator it = transform->begin(); it != transform->end(); ++it)
        if (Transform* found = FindTransformWithName(*it, name))
            return found;
    return nullptr;
}

Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool activeOnly)
{
    FindPathRecursionGuard guard;
    // Each path component costs one nested call, so this bounds the stack for very long paths. The
    // guard has already counted the present call: 2000 nested calls work and the next one gives
    // null.
    if (s_FindPathRecursionLimit > 2000)
        return nullptr;

    if (*path == '\0')
        return &transform;

    // Only ".." on its own or before a slash means the parent; a name such as "..x" falls through
    // to the ordinary child search. Above a root there is nothing, so the result is null.
    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '\0')
            return transform.GetParent();
        if (path[2] == '/')
        {
            Transform* parent = transform.GetParent();
            return parent != nullptr ? FindRelativeTransformWithPath(*parent, path + 3, false) : nullptr;
        }
    }

    // A slash at the start restarts from the roots. This also happens within a path: in "a//b",
    // the rest after "a/" is "/b".
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    const char* separator = strchr(path, '/');
    // The component runs up to the next slash, or to the end when it is the last one.
    const size_t length = separator != nullptr ? (size_t)(separator - path) : strlen(path);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        if (activeOnly)
        {
            GameObject* gameObject = child.GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActive())
                continue;
        }
        const char* name = GetTransformName(child);
        // Lengths are compared first, so "Arm" does not match "Arm2". Since a component holds no
        // slash, a child whose name contains one cannot be found this way.
        if (strlen(name) != length || strncmp(name, path, length) != 0)
            continue;
        if (separator == nullptr)
            return &child;
        // Siblings may share a name, so when the rest of the path is missing below one of them the
        // next is tried.
        if (Transform* found = FindRelativeTransformWithPath(child, separator + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformWithPath(const char* path)
{
    bool absolute = false;
    if (*path == '/')
    {
        ++path;
        absolute = true;
    }
    // An empty path, or a lone slash, names no object.
    if (*path == '\0')
        return nullptr;

    Orvex::GameObjectManager& manager = Orvex::GetGameObjectManager();
    // Active objects are kept in two lists; the tagged ones are searched first and so win over
    // untagged ones with the same path.
    if (Transform* found = FindActiveTransformWithPathInList(manager.m_TaggedActive, path, absolute))
        return found;
    return FindActiveTransformWithPathInList(manager.m_UntaggedActive, path, absolute);
}

// Joins the names from just below root down to the transform: Head under Spine under Hips, with
// Hips as root, gives "Spine/Head". The root's own name is left out, so the path of root itself is
// empty; if root is null or no ancestor, the path starts at the topmost transform.
std::string CalculateTransformPath(const Transform& transform, const Transform* root)
{
    std::string path;
    bool first = true;
    for (const Transform* t = &transform; t != nullptr && t != root; t = t->GetParent())
    {
        // A flag rather than a test for an empty path, so that a transform with an empty name
        // still gets its separator.
        if (first)
            path = GetTransformName(*t);
        else
            path = std::string(GetTransformName(*t)) + "/" + path;
        first = false;
    }
    return path;
}

void AppendTransformPath(std::string& path, const char* name)
{
    if (!path.empty())
        path += '/';
    path += name;
}

// ---------------------------------------------------------------------------------------------
// World queries

Vector3f Transform::GetPosition() const
{
    // A root's is its local position, returned straight from the field: the loop's result is built
    // on the stack a float at a time and read back as a pair, which stalls the read.
    if (m_Father == nullptr)
        return m_LocalPosition;
    // At each father the point is scaled, then rotated, then moved, which takes it into the space
    // one level up. A local (1, 0, 0) below a father with scale 2, no rotation and position (5, 0,
    // 0) becomes (2, 0, 0) and then (7, 0, 0).
    Vector3f position = m_LocalPosition;
    for (const Transform* p = m_Father; p != nullptr; p = p->m_Father)
        position = RotateVectorByQuat(p->m_LocalRotation, ScaleVector(p->m_LocalScale, position)) +
                   p->m_LocalPosition;
    return position;
}

// The father's rotation goes on the left, since it acts after the child's. Scales are ignored, so
// mirroring in the chain does not show in the result.
Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* p = m_Father; p != nullptr; p = p->m_Father)
        rotation = p->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    GetPositionAndRotationWithTransformType(position, rotation);
}

// Gets position, rotation and scale type in one walk, without using or filling the matrix cache.
// The type tells the caller whether the returned pose leaves a scale out.
TransformType Transform::GetPositionAndRotationWithTransformType(Vector3f& position,
                                                                 Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    UInt8 type = m_LocalScaleType;
    for (const Transform* p = m_Father; p != nullptr; p = p->m_Father)
    {
        position = RotateVectorByQuat(p->m_LocalRotation, ScaleVector(p->m_LocalScale, position)) +
                   p->m_LocalPosition;
        rotation = p->m_LocalRotation * rotation;
        type = CombineTransformType(p->m_LocalScaleType, type);
    }
    return (TransformType)FinishTransformType(type);
}

// The full 3x3 product, which unlike a rotation and a scale vector can also hold the shear that a
// non-uniform scale above a rotated child produces.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f result = RotationAndScale(m_LocalRotation, m_LocalScale);
    for (const Transform* p = m_Father; p != nullptr; p = p->m_Father)
        result = RotationAndScale(p->m_LocalRotation, p->m_LocalScale) * result;
    return result;
}

Matrix3x3f Transform::GetWorldScale() const
{
    // The inverse of a rotation matrix is its transpose, so taking the world rotation off the
    // product needs no general inversion. What remains is the scale, with any shear in the entries
    // off the diagonal.
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(GetRotation(), inverseRotation);
    inverseRotation.Transpose();
    return inverseRotation * GetWorldRotationAndScale();
}

Vector3f Transform::GetWorldScaleLossy() const
{
    // A root without rotation (most GUI elements) has its own scale as its world scale: the
    // product below gives exactly that for every finite scale.
    if (m_Father == nullptr && m_LocalRotation == Quaternionf::identity())
        return m_LocalScale;
    const Matrix3x3f scale = GetWorldScale();
    // Only the diagonal is returned. With shear in the chain the other entries are lost, so these
    // three numbers cannot always rebuild the world matrix.
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

// Starts with this transform's own scale, rotation and position, whereas GetPosition starts at the
// father because the local position is already in the father's space.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f v = point;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        v = RotateVectorByQuat(t->m_LocalRotation, ScaleVector(t->m_LocalScale, v)) + t->m_LocalPosition;
    return v;
}

// Like TransformPoint but without the positions, since a vector has no place; it is still scaled,
// so its length may change.
Vector3f Transform::TransformVector(const Vector3f& vector) const
{
    Vector3f v = vector;
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        v = RotateVectorByQuat(t->m_LocalRotation, ScaleVector(t->m_LocalScale, v));
    return v;
}

// Uses the rotation alone, so the length is kept whatever the scales are.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

// Undoes TransformPoint in reverse order: the recursion lets the topmost father act first, then
// each level takes off its position, rotation and scale. With position (5, 0, 0) and scale 2, the
// world point (7, 0, 0) becomes (2, 0, 0) and then (1, 0, 0).
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f v = m_Father != nullptr ? m_Father->InverseTransformPoint(point) : point;
    v = RotateVectorByQuat(Conjugate(m_LocalRotation), v - m_LocalPosition);
    // For a scale of about one the division is skipped, in line with
    // CalculateLocalTransformMatrix, which leaves the scale out for the same type.
    if (m_LocalScaleType != kTransformTypeNoScale)
        v = ScaleVector(v, InverseSafe(m_LocalScale));
    return v;
}

Vector3f Transform::InverseTransformVector(const Vector3f& vector) const
{
    Vector3f v = m_Father != nullptr ? m_Father->InverseTransformVector(vector) : vector;
    v = RotateVectorByQuat(Conjugate(m_LocalRotation), v);
    if (m_LocalScaleType != kTransformTypeNoScale)
        v = ScaleVector(v, InverseSafe(m_LocalScale));
    return v;
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// Finds where the origin must go so that the local offset lands on the point: the offset's present
// distance from the origin, in world space, is subtracted. If the offset now lies at x = 3 and the
// origin at x = 1, the target x = 10 gives 10 - 3 + 1 = 8.
Vector3f Transform::TransformPointWithLocalOffset(const Vector3f& point, const Vector3f& offset) const
{
    return point - TransformPoint(offset) + GetPosition();
}

Vector3f Transform::GetLocalEulerAngles() const
{
    // The factor is 180 / pi and turns the radians into degrees; SetLocalEulerAngles applies its
    // inverse.
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * 57.295776f;
}

// ---------------------------------------------------------------------------------------------
// Matrices

TransformType Transform::CalculateLocalTransformMatrix(Matrix4x4f& matrix) const
{
    // Relies on m_LocalScaleType alone and does not look at m_LocalScale, so a stale type would
    // silently drop the scale.
    if (m_LocalScaleType == kTransformTypeNoScale)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return (TransformType)m_LocalScaleType;
}

// Returns the world matrix and leaves a valid cache on this transform and on the ancestors it went
// through, so later calls for siblings start from a ready father. It is const but writes those
// caches.
TransformType Transform::CalculateTransformMatrix(Matrix4x4f& matrix) const
{
    if (m_WorldMatrixCacheValid)
    {
        matrix = m_WorldMatrixCache;
        return (TransformType)m_WorldMatrixCacheType;
    }

    // This transform and up to kMaxCachedChain ancestors without a valid cache.
    const Transform* chain[kMaxCachedChain + 1];
    int count = 0;
    chain[count++] = this;
    const Transform* base = nullptr;
    // Collects from this transform upwards and stops at the first valid cache, which already
    // covers everything above it.
    for (const Transform* p = m_Father; p != nullptr; p = p->m_Father)
    {
        if (p->m_WorldMatrixCacheValid)
        {
            base = p;
            break;
        }
        // The array is full. With 40 uncached ancestors it holds this transform and 30 of them;
        // the 31st gets its matrix from one iterative product over the rest and then serves as the
        // base.
        if (count == kMaxCachedChain + 1)
        {
            Matrix4x4f unused;
            p->CalculateTransformMatrixIterative(unused);
            base = p;
            break;
        }
        chain[count++] = p;
    }

    // Runs from the topmost collected transform down, because each step multiplies with the
    // father's finished cache.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& node = *chain[i];
        Matrix4x4f local;
        node.CalculateLocalTransformMatrix(local);
        if (base != nullptr)
        {
            MultiplyMatrices3x4(base->m_WorldMatrixCache, local, node.m_WorldMatrixCache);
            node.m_WorldMatrixCacheType =
                CombineTransformType(base->m_WorldMatrixCacheType, node.m_LocalScaleType);
        }
        else
        {
            // Only a root gets here: with no base the walk reached the end of the chain, so the
            // local matrix already is the world matrix.
            node.m_WorldMatrixCache = local;
            node.m_WorldMatrixCacheType = FinishTransformType(node.m_LocalScaleType);
        }
        node.m_WorldMatrixCacheValid = true;
        // The transform just finished is the father of the next one in the array.
        base = &node;
    }

    matrix = m_WorldMatrixCache;
    return (TransformType)m_WorldMatrixCacheType;
}

// Gives the same result in one walk with no array, and so for a chain of any length, but fills
// only this transform's cache and leaves the ancestors' as they are.
TransformType Transform::CalculateTransformMatrixIterative(Matrix4x4f& matrix) const
{
    if (m_WorldMatrixCacheValid)
    {
        matrix = m_WorldMatrixCache;
        return (TransformType)m_WorldMatrixCacheType;
    }

    Matrix4x4f world;
    CalculateLocalTransformMatrix(world);
    // Bits 0-1 OR-ed and bit 2 XOR-ed over the chain.
    UInt8 orBits = m_LocalScaleType & 3;
    // Does in pieces what CombineTransformType does per level: scale bits gather, the mirrored bit
    // toggles, and FinishTransformType settles uniform against non-uniform once at the end.
    UInt8 mirror = m_LocalScaleType & kTransformTypeMirrored;
    for (const Transform* p = m_Father; p != nullptr; p = p->m_Father)
    {
        Matrix4x4f product;
        if (p->m_WorldMatrixCacheValid)
        {
            // The ancestor's cache holds its whole chain, in both matrix and type, so the walk
            // ends here.
            MultiplyMatrices3x4(p->m_WorldMatrixCache, world, product);
            world = product;
            orBits |= p->m_WorldMatrixCacheType & 3;
            mirror ^= p->m_WorldMatrixCacheType & kTransformTypeMirrored;
            break;
        }
        Matrix4x4f local;
        p->CalculateLocalTransformMatrix(local);
        // The walk climbs, so each further father is multiplied on from the left.
        MultiplyMatrices3x4(local, world, product);
        world = product;
        orBits |= p->m_LocalScaleType & 3;
        mirror ^= p->m_LocalScaleType & kTransformTypeMirrored;
    }

    m_WorldMatrixCache = world;
    m_WorldMatrixCacheType = FinishTransformType((UInt8)(orBits | mirror));
    m_WorldMatrixCacheValid = true;
    matrix = world;
    return (TransformType)m_WorldMatrixCacheType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateTransformMatrix(matrix);
    return matrix;
}

// The axes have unit length, but the position still includes the effect of the ancestors' scales,
// as GetPosition does.
Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

// Builds the unscaled matrix but returns the chain's scale type, so the caller can tell that a
// scale was left out.
TransformType Transform::CalculateTransformMatrixDisableScale(Matrix4x4f& matrix) const
{
    Vector3f position;
    Quaternionf rotation;
    const TransformType type = GetPositionAndRotationWithTransformType(position, rotation);
    matrix.SetTR(position, rotation);
    return type;
}

// Inverts level by level instead of inverting the world matrix, so a zero scale gives zeros and
// not a division by zero. The result is not cached: each call walks the whole chain.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_LocalScaleType != kTransformTypeNoScale)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(InverseSafe(m_LocalScale));
        // The local matrix applies the scale first, so the inverse applies the inverse scale last,
        // which puts it on the left.
        matrix = inverseScale * matrix;
    }
    // A world point must first be brought into the father's space, hence the father's inverse on
    // the right.
    if (m_Father != nullptr)
        matrix = matrix * m_Father->GetWorldToLocalMatrix();
    return matrix;
}

// Yields what the full matrix has beyond position and rotation, that is the scale and any shear.
// Without scale in the chain that is the identity, and the two products are saved.
TransformType Transform::CalculateTransformMatrixScaleDelta(Matrix4x4f& matrix) const
{
    Matrix4x4f localToWorld;
    const TransformType type = CalculateTransformMatrix(localToWorld);
    if ((type & (kTransformTypeUniformScale | kTransformTypeNonUniformScale)) == 0)
    {
        matrix.SetIdentity();
        return type;
    }
    matrix = GetWorldToLocalMatrixNoScale() * localToWorld;
    // Both factors share the same position, so it cancels except for rounding; the leftover is
    // cleared.
    matrix.SetPosition(Vector3f::zero);
    return type;
}

// Splits a full local-to-world matrix in two: scaleOnly receives the scale part and matrix is
// replaced by the unscaled pose, so that matrix times scaleOnly gives the input again. The scale
// part has to be taken before matrix is overwritten.
void Transform::CalculateScaleOnlyMatrix(Matrix4x4f& matrix, Matrix4x4f& scaleOnly) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f inverse;
    inverse.SetTRInverse(position, rotation);
    scaleOnly = inverse * matrix;
    scaleOnly.SetPosition(Vector3f::zero);
    matrix.SetTR(position, rotation);
}

// ---------------------------------------------------------------------------------------------
// Setters

void Transform::RecalculateLocalScaleType()
{
    m_LocalScaleType = CalculateLocalScaleType(m_LocalScale);
}

// The local position is measured in the father's space, so the father's inverse is what applies;
// this transform's own rotation and scale play no part.
Vector3f Transform::WorldToLocalPosition(const Vector3f& world) const
{
    return m_Father != nullptr ? m_Father->InverseTransformPoint(world) : world;
}

// Takes the father's world rotation off from the left, the reverse of the product in GetRotation.
Quaternionf Transform::WorldToLocalRotation(const Quaternionf& world) const
{
    return m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * world : world;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    // An unchanged value sends nothing and leaves the cached matrix valid. Bits still pending from
    // a write without notification also stay pending.
    if (ExactlyEqual(position, m_LocalPosition))
        return;
    m_LocalPosition = position;
    SendTransformChanged(kChangedPosition);
}

void Transform::SetRotationInternal(const Quaternionf& rotation)
{
    if (ExactlyEqual(rotation, m_LocalRotation))
        return;
    m_LocalRotation = rotation;
    SendTransformChanged(kChangedRotation);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SetRotationInternal(rotation);
}

void Transform::SetLocalRotationSafe(const Quaternionf& rotation)
{
    // Normalizing comes before the comparison, so a longer or shorter version of the stored
    // rotation can be recognized as no change.
    SetRotationInternal(NormalizeSafe(rotation));
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetRotationInternal(NormalizeSafe(EulerToQuaternion(degrees * 0.017453294f)));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (ExactlyEqual(scale, m_LocalScale))
        return;
    m_LocalScale = scale;
    // Must come before the notice, whose handlers may ask for a matrix that is built by this type.
    RecalculateLocalScaleType();
    SendTransformChanged(kChangedTRS);
}

// Sets all three with a single notice, or none if nothing differs. The scale type is recomputed
// and the scale reported only if the scale itself changed.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf normalized = NormalizeSafe(rotation);
    const bool scaleChanged = !ExactlyEqual(scale, m_LocalScale);
    if (!scaleChanged && ExactlyEqual(position, m_LocalPosition) && ExactlyEqual(normalized, m_LocalRotation))
        return;
    m_LocalPosition = position;
    m_LocalRotation = normalized;
    if (scaleChanged)
    {
        m_LocalScale = scale;
        RecalculateLocalScaleType();
    }
    SendTransformChanged(scaleChanged ? kChangedTRS : kChangedPositionAndRotation);
}

void Transform::SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // No comparison here: a notice is sent even when both values are the same as before.
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    SendTransformChanged(kChangedPositionAndRotation);
}

// Turns the world position into a local one and shares the setter's test, so nothing is sent when
// the transform is already there.
void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPosition(WorldToLocalPosition(position));
}

void Transform::SetPositionWithLocalOffset(const Vector3f& position, const Vector3f& offset)
{
    SetPosition(TransformPointWithLocalOffset(position, offset));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetRotationInternal(WorldToLocalRotation(rotation));
}

void Transform::SetRotationSafe(const Quaternionf& rotation)
{
    SetRotationInternal(NormalizeSafe(WorldToLocalRotation(rotation)));
}

// Both conversions read only the father, so the order of the two writes does not matter. No
// pending bits are set and the cache is not dropped: the caller has to send the notice.
void Transform::SetPositionAndRotationWithoutNotificationInternal(const Vector3f& position,
                                                                  const Quaternionf& rotation, bool normalize)
{
    m_LocalPosition = WorldToLocalPosition(position);
    const Quaternionf local = WorldToLocalRotation(rotation);
    m_LocalRotation = normalize ? NormalizeSafe(local) : local;
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotificationInternal(position, rotation, false);
    SendTransformChanged(kChangedPositionAndRotation);
}

void Transform::SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotificationInternal(position, rotation, true);
    SendTransformChanged(kChangedPositionAndRotation);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position,
                                                          const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotificationInternal(position, rotation, false);
}

void Transform::SetPositionAndRotationSafeWithoutNotification(const Vector3f& position,
                                                              const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotificationInternal(position, rotation, true);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    m_LocalPosition = WorldToLocalPosition(position);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    m_LocalRotation = WorldToLocalRotation(rotation);
}

// Solves for the local scale that comes closest to the wanted product. The stored rotation is
// taken as given, so it must be set beforehand, as SetParent does.
void Transform::SetWorldRotationAndScaleWithoutNotification(const Matrix3x3f& rotationAndScale)
{
    // With the own scale at one, the product below is everything except the scale to be found.
    // Under a father of scale 2 a wanted world scale of 6 gives 0.5 * 6 = 3.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    inverse.Invert();
    const Matrix3x3f local = inverse * rotationAndScale;
    // Entries 0, 4 and 8 are the diagonal. A shear that would be needed to match the target
    // exactly cannot be stored in a scale vector and is dropped.
    m_LocalScale = Vector3f(local.m_Data[0], local.m_Data[4], local.m_Data[8]);
    RecalculateLocalScaleType();
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& rotationAndScale)
{
    SetWorldRotationAndScaleWithoutNotification(rotationAndScale);
    SendTransformChanged(kChangedTRS);
}

void Transform::SetLocalPositionOnCompareWithoutNotification(const Vector3f& position)
{
    // Distances up to 0.00001 are ignored. The comparison is with the stored value, which stays
    // put, so slow steps add up until they pass the limit. A NaN fails the test and is never
    // written.
    if (SqrMagnitude(position - m_LocalPosition) > kOnCompareDistanceSqr)
    {
        m_LocalPosition = position;
        m_PendingChanges |= kChangedPosition;
    }
}

void Transform::SetLocalRotationOnCompareWithoutNotification(const Quaternionf& rotation)
{
    // q and -q are the same rotation.
    if (SqrMagnitude(rotation - m_LocalRotation) > kOnCompareDistanceSqr &&
        SqrMagnitude(rotation + m_LocalRotation) > kOnCompareDistanceSqr)
    {
        m_LocalRotation = rotation;
        m_PendingChanges |= kChangedRotation;
    }
}

void Transform::SetLocalScaleOnCompareWithoutNotification(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) > kOnCompareDistanceSqr)
    {
        m_LocalScale = scale;
        RecalculateLocalScaleType();
        m_PendingChanges |= kChangedScale;
    }
}

// Writes at once and only notes the change for a later send. Until then the position queries,
// which read the fields, see the new value, while an already valid world matrix is returned as it
// was.
void Transform::SetLocalPositionWithoutNotification(const Vector3f& position)
{
    m_LocalPosition = position;
    m_PendingChanges |= kChangedPosition;
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    m_PendingChanges |= kChangedRotation;
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale)
{
    m_LocalScale = scale;
    RecalculateLocalScaleType();
    m_PendingChanges |= kChangedScale;
}

// A null pointer leaves that part alone; only the parts written are added to the pending bits.
void Transform::SetLocalTRSWithoutNotification(const Vector3f* position, const Quaternionf* rotation,
                                               const Vector3f* scale)
{
    UInt8 changed = 0;
    if (position != nullptr)
    {
        m_LocalPosition = *position;
        changed |= kChangedPosition;
    }
    if (rotation != nullptr)
    {
        m_LocalRotation = *rotation;
        changed |= kChangedRotation;
    }
    if (scale != nullptr)
    {
        m_LocalScale = *scale;
        RecalculateLocalScaleType();
        changed |= kChangedScale;
    }
    m_PendingChanges |= changed;
}

// Turns by an angle about an axis given in the father's space when local is true, or in world
// space otherwise. A world axis is first brought into this transform's own space, which is why its
// turn is multiplied on the right while the other goes on the left.
void Transform::RotateAroundInternal(const Vector3f& axis, float radians, bool local, bool safe)
{
    Vector3f a = local ? axis : InverseTransformDirection(axis);
    if (safe)
    {
        // An axis of almost no length has no direction to turn about. Written as a negated
        // comparison so that a NaN leaves as well.
        if (!(SqrMagnitude(a) > 0.00001f))
            return;
        a = Normalize(a);
    }
    // A quaternion holds half the angle: 90 degrees about z gives z and w of about 0.707. The axis
    // must have unit length for that, which the unsafe variants leave to the caller.
    const float s = std::sin(radians * 0.5f);
    const Quaternionf r(a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f));
    // Normalizing each time keeps rounding errors from building up over many small turns.
    m_LocalRotation = Normalize(local ? r * m_LocalRotation : m_LocalRotation * r);
    SendTransformChanged(kChangedRotation);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float radians)
{
    RotateAroundInternal(localAxis, radians, true, false);
}

void Transform::RotateAroundLocalSafe(const Vector3f& localAxis, float radians)
{
    RotateAroundInternal(localAxis, radians, true, true);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    RotateAroundInternal(worldAxis, radians, false, false);
}

void Transform::RotateAroundSafe(const Vector3f& worldAxis, float radians)
{
    RotateAroundInternal(worldAxis, radians, false, true);
}

// ---------------------------------------------------------------------------------------------
// Notification

void Transform::SendTransformChanged(int mask)
{
    const int merged = mask | m_PendingChanges;
    m_PendingChanges = 0;
    m_WorldMatrixCacheValid = false;
    m_HasChanged = true;

    // Nothing listens and nothing hangs below: the common case of a script moving a leaf.
    const bool messages =
        GetGameObjectPtr() != nullptr && (m_HasTransformChangedListener || (merged & kChangedHierarchy));
    // Children have to be visited even when nobody listens, because their cached world matrices
    // contain this transform's.
    if (messages || !m_Children.empty())
        SendTransformChangedToListenersAndChildren(merged);
}

// Tells the own game object first and then each child, adding the position bit for them: a
// father's turn or scale also shifts its children in the world. Each child merges its own pending
// bits on the way.
void Transform::SendTransformChangedToListenersAndChildren(int merged)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        if (m_HasTransformChangedListener)
        {
            MessageData data;
            data.SetData(merged, kMessageParameterInt);
            gameObject->SendMessageAny(kTransformChanged, data);
        }
        // A new father is always announced, listener or not. A mere change of order among siblings
        // is announced only where something listens for transform changes.
        if ((merged & kChangedHierarchy) ||
            (m_HasTransformChangedListener && (merged & kChangedSiblingOrder)))
        {
            // The game object is updated before the message goes out, so handlers meet it in its
            // new state.
            gameObject->TransformParentHasChanged();
            MessageData data;
            gameObject->SendMessageAny(kTransformParentChanged, data);
        }
    }

    // Handlers may change the child list; it is read afresh each step.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SendTransformChanged(merged | kChangedPosition);
}

// Drops the caches of the whole subtree without any message. It does not stop at a transform that
// is already dirty, since those below may still hold a valid cache.
void Transform::SetCacheDirty()
{
    m_WorldMatrixCacheValid = false;
    m_HasChanged = true;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SetCacheDirty();
}

void Transform::SendTransformChangedWithoutMessages()
{
    // No writer leaves kChangedHierarchy pending today (a reparent sends it at once); tested so that
    // this stays the notice's no-message case if one ever does.
    if (m_HasTransformChangedListener || !m_Children.empty() || (m_PendingChanges & kChangedHierarchy) != 0)
        return;
    // Reached only for a leaf that nobody listens to, where clearing these fields is all that a
    // normal send would do. In other cases the pending bits stay for a real send.
    m_PendingChanges = 0;
    m_WorldMatrixCacheValid = false;
    m_HasChanged = true;
}

// Flushes the writes made without notification. Once a transform has pending bits, its send covers
// the whole subtree and merges what is pending there, so the search goes no deeper; otherwise each
// child is looked at in turn.
void Transform::SendTransformChangedToModifiedTransforms()
{
    if (m_PendingChanges != 0)
    {
        SendTransformChanged(m_PendingChanges);
        return;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->SendTransformChangedToModifiedTransforms();
}

// ---------------------------------------------------------------------------------------------
// Registration

ORVEX_IMPLEMENT_OBJECT_CLASS(Transform, "Transform", false)

void RegisterClass_Transform()
{
    RegisterInitializeClassCallback(Transform::GetClassIDStatic(), Transform::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
