#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

class Matrix3x3f;
class Transform;
namespace UI
{
class RectTransform;
}
namespace Orvex
{
void MergeTransformComponents(::Transform& kept, ::Transform& removed, bool copyLocalValues);
}
class MessageIdentifier;
struct MessageData;

// Bits of the change mask passed with the transform-changed message.
enum TransformChangeMask
{
    kChangedPosition = 1,
    kChangedRotation = 2,
    kChangedScale = 8,
    kChangedHierarchy = 32,
    kChangedInternally = 64, // loading and rectangle layout
    kChangedSiblingOrder = 128,
    kChangedPositionAndRotation = kChangedPosition | kChangedRotation,
    kChangedTRS = kChangedPosition | kChangedRotation | kChangedScale,
};

// How SetParent treats the pose.
enum SetParentOption
{
    kParentKeepWorldPose = 1,   // the world position, rotation and scale stay
    kParentKeepLocalValues = 2, // the local values stay
    kParentSilent = 8,          // no messages and no pose restoring
};

// The scene-graph node of every game object: local rotation, position and scale relative to the
// parent, the parent and the ordered children. World values are derived through the parent chain
// on request; the local-to-world matrix is cached per transform. Every change is reported at
// once, synchronously, to the game object and the whole subtree. Main thread only.
class Transform : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Transform, Orvex::Component, 4)

    typedef dynamic_array<Transform*> TransformComList;
    typedef TransformComList::iterator iterator;
    typedef TransformComList::const_iterator const_iterator;

    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    // Mode 0 only: invalidates the caches and notifies with position, rotation, scale and the
    // internal-change bit.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs loaded data: non-finite values, a degenerate rotation and broken parent links.
    void CheckConsistency() override;
    // Cuts a cycle of the father chain above this transform (loaded links that come back on
    // themselves), so that every walk up from here ends; true when one was cut.
    bool BreakFatherCycle();
    // Identity rotation, zero position, unit scale.
    void Reset() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    int CalculateSupportedMessages() override;
    void SupportedMessagesDidChange(int mask) override;

    // After the component part: "m_LocalRotation", "m_LocalPosition", "m_LocalScale", then,
    // unless the object links are skipped, "m_Children" and "m_Father".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}
    void UpdateAllChildrenOrders() {}

    // Hierarchy.
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return (int)m_Children.size(); }
    Transform& GetChild(int index) const { return *m_Children[(size_t)index]; }
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }
    const_iterator begin() const { return m_Children.begin(); }
    const_iterator end() const { return m_Children.end(); }
    TransformComList& GetChildrenInternal() { return m_Children; }

    // Re-parents with the checks and messages; true when the transform now has that parent.
    // Refused (false) while a game object involved is being destroyed or activated, and when
    // the parent is this transform or one of its descendants.
    bool SetParent(Transform* parent, SetParentOption options = kParentKeepWorldPose);
    // Relinks only: no checks, no messages, no pose keeping.
    void SetParentInternal(Transform* parent);
    // Leaves the parent's list but keeps m_Father (first step of destroying a hierarchy).
    void RemoveFromParent(bool notify);
    // A negative index or one past the end means the last place.
    void SetSiblingIndexInternal(int index, bool notify);
    // Behind the sibling, or to the front for null.
    void MoveAfter(const Transform* sibling);
    // Index in the parent's list; 0 for a root; the list's size when missing from it.
    int GetOrder() const;
    Transform* FindPreviousSibling() const;
    iterator Find(const Transform* child);
    // Removes the first entry equal to child; the child's m_Father is untouched.
    void ClearChild(Transform* child);
    void ClearChildrenParentPointer();
    Transform* GetRoot();
    // kBeforeTransformParentChanged to the game object, then depth first to every child.
    void SendBeforeParentingChanged();
    // A message to the game object, then depth first to every child.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);
    // Local values and the local scale type; no cache change, no notification.
    void CopyTRSNoNotification(const Transform& other);
    void MakeEditorValuesLookNice();

    // Local values.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    TransformType GetLocalScaleType() const { return (TransformType)m_LocalScaleType; }
    Vector3f GetLocalEulerAngles() const; // degrees

    // World queries, walking the parent chain on every call (the matrix cache is not used).
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    TransformType GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const;
    // parent's result x R(local rotation) x S(local scale); identity above the root.
    Matrix3x3f GetWorldRotationAndScale() const;
    // The scale and shear left after removing the world rotation.
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f TransformVector(const Vector3f& vector) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    // An axis whose scale is at most Vector3f::epsilon maps to 0.
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformVector(const Vector3f& vector) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    // The world position needed for the local point offset to lie at point.
    Vector3f TransformPointWithLocalOffset(const Vector3f& point, const Vector3f& offset) const;

    // Matrices. The local-to-world matrix is cached, filled for the whole uncached part of the
    // parent chain top down. The functions return the combined transform type.
    TransformType CalculateTransformMatrix(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    TransformType CalculateLocalTransformMatrix(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    TransformType CalculateTransformMatrixDisableScale(Matrix4x4f& matrix) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    TransformType CalculateTransformMatrixScaleDelta(Matrix4x4f& matrix) const;
    // Splits a world matrix into its rotation-and-translation part (left in matrix) and the rest.
    void CalculateScaleOnlyMatrix(Matrix4x4f& matrix, Matrix4x4f& scaleOnly) const;
    // Fills only this transform's cache.
    TransformType CalculateTransformMatrixIterative(Matrix4x4f& matrix) const;

    // Setters that notify. Those that compare first send nothing when the value is unchanged.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationSafe(const Quaternionf& rotation);
    void SetLocalEulerAngles(const Vector3f& degrees);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPosition(const Vector3f& position);
    void SetPositionWithLocalOffset(const Vector3f& position, const Vector3f& offset);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationSafe(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation);
    void SetWorldRotationAndScale(const Matrix3x3f& rotationAndScale);
    void RotateAroundLocal(const Vector3f& localAxis, float radians);
    void RotateAroundLocalSafe(const Vector3f& localAxis, float radians);
    void RotateAround(const Vector3f& worldAxis, float radians);
    void RotateAroundSafe(const Vector3f& worldAxis, float radians);

    // Setters that write the fields only: the caller notifies (SendTransformChanged) or at least
    // calls SetCacheDirty before world values are read again.
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    // Keeps the local rotation; the local scale becomes whatever gives the world matrix M.
    void SetWorldRotationAndScaleWithoutNotification(const Matrix3x3f& rotationAndScale);
    // Write only when the value moved by more than 0.00001 and record the pending bit, which
    // SendTransformChangedToModifiedTransforms delivers later.
    void SetLocalPositionOnCompareWithoutNotification(const Vector3f& position);
    void SetLocalRotationOnCompareWithoutNotification(const Quaternionf& rotation);
    void SetLocalScaleOnCompareWithoutNotification(const Vector3f& scale);
    // Store unconditionally and record the pending bit: for writers on worker threads, whose
    // changes SendTransformChangedToModifiedTransforms delivers on the main thread.
    void SetLocalPositionWithoutNotification(const Vector3f& position);
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation);
    void SetLocalScaleWithoutNotification(const Vector3f& scale);
    // The three above in one call, for writers touching several fields of one transform; a null
    // field is left as it is.
    void SetLocalTRSWithoutNotification(const Vector3f* position, const Quaternionf* rotation,
                                        const Vector3f* scale);

    // Notification. The mask, merged with the pending bits, reaches the game object and, with
    // kChangedPosition added, every descendant, before this call returns.
    void SendTransformChanged(int mask);
    // Invalidates the caches of the subtree and marks it changed; sends nothing.
    void SetCacheDirty();
    void SendTransformChangedToModifiedTransforms();
    // SendTransformChanged(0) of a transform that would send no message on it: nothing listens,
    // nothing hangs below and no hierarchy change is pending. Touches this transform's own fields
    // only, so a worker that alone writes it may call it. Otherwise does nothing, and the change
    // stays pending for the notice.
    void SendTransformChangedWithoutMessages();

    bool GetChangedFlag() const { return m_HasChanged; }
    void SetChangedFlag(bool changed) { m_HasChanged = changed; }
    int GetPendingChanges() const { return m_PendingChanges; }
    bool HasTransformChangedListener() const { return m_HasTransformChangedListener; }

  private:
    // The rectangle layout and the merge of two transforms of one game object write the fields.
    friend class UI::RectTransform;
    friend void Orvex::MergeTransformComponents(::Transform& kept, ::Transform& removed,
                                                bool copyLocalValues);

    void RecalculateLocalScaleType();
    void SetPositionAndRotationWithoutNotificationInternal(const Vector3f& position,
                                                           const Quaternionf& rotation, bool normalize);
    Quaternionf WorldToLocalRotation(const Quaternionf& world) const;
    Vector3f WorldToLocalPosition(const Vector3f& world) const;
    void SetRotationInternal(const Quaternionf& rotation);
    void RotateAroundInternal(const Vector3f& axis, float radians, bool local, bool safe);
    void RemoveFromChildList(Transform* child);
    // SendTransformChanged's messages and descendants, for a transform that has either; out of line
    // so that a setter on a transform with neither reaches a call that keeps no frame.
    __attribute__((noinline)) void SendTransformChangedToListenersAndChildren(int merged);
    // The first transform on the father chain up from this one (this one included) that lies on
    // a cycle of that chain, or null when the chain ends.
    Transform* FindFatherCycleEntry();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable Matrix4x4f m_WorldMatrixCache;
    mutable UInt8 m_WorldMatrixCacheType;
    mutable bool m_WorldMatrixCacheValid;
    bool m_HasChanged;
    UInt8 m_PendingChanges;
    UInt8 m_LocalScaleType;
    bool m_HasTransformChangedListener;
    TransformComList m_Children;
    Transform* m_Father;
};

// The type of a scale alone: 0 unit, 1 uniform, 2 non-uniform, 6 mirrored (tolerance 0.0001).
TransformType CalculateLocalScaleType(const Vector3f& scale);
// Combines a parent's combined type with a child's local type.
TransformType CombineTransformType(UInt8 parentCombined, UInt8 localType);

int GetTransformDepth(const Transform& transform);
// True when ancestor is t or one of its ancestors.
bool IsChildOrSameTransform(const Transform& t, const Transform& ancestor);

// Path lookup by game-object names.
Transform* FindTransformWithName(Transform* transform, const char* name);
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool activeOnly);
// From a root of an active game object; a leading '/' requires the first name to be a root.
Transform* FindActiveTransformWithPath(const char* path);
std::string CalculateTransformPath(const Transform& transform, const Transform* root);
void AppendTransformPath(std::string& path, const char* name);

// Snaps values within 0.00001 of a whole number to it.
Vector3f MakeNice(const Vector3f& value);

void RegisterClass_Transform();
