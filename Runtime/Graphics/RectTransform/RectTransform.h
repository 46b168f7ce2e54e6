#pragma once

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class AABB;

namespace UI
{
// The transform of user-interface game objects: a rectangle laid out relative to the parent's
// rectangle by two anchors (fractions of the parent rectangle), an anchored position (the pivot's
// offset from the anchor reference point), a size delta (added to the anchors' span) and a pivot
// (the fraction of the own rectangle that is the local position). The local position is derived
// from the layout; position changes from outside are folded back into the anchored position.
// Main thread only.
class RectTransform : public Transform
{
    ORVEX_DECLARE_OBJECT_CLASS(RectTransform, Transform, 224)

    RectTransform(MemLabelId label, ObjectCreationMode mode);
    ~RectTransform() override;

    // Lays the rectangle out again; with a managed runtime, lets the layout code re-drive it.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The transform defaults, then centred anchors and pivot and a 100 x 100 size.
    void Reset() override;
    // On a game object with a sprite renderer: the sprite's size, with the pivot at its origin.
    void SmartReset() override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // A rect transform always listens to transform changes, whatever its game object handles.
    void SupportedMessagesDidChange(int mask) override;
    // Destroying just this component tells the whole subtree that its rect transform goes.
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // After the transform part: "m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta",
    // "m_Pivot". The cached rectangle is not stored.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    // The rectangle in the transform's own space, laid out first when it is still unset (all
    // four values exactly 0).
    const Rectf& GetRect();
    // Derives the local position and the rectangle from the layout. Returns kLocalPositionChanged
    // and kRectChanged; a moved local position has already been notified with mask 65.
    int UpdateCachedRect();
    enum
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2,
    };
    // The rectangle in the parent's space; a parent that is no rect transform counts as the empty
    // rectangle at its origin.
    Rectf CalculateRectInParentSpace();
    // The pivot point of CalculateRectInParentSpace, keeping the local z.
    Vector3f CalculateLocalPosition();
    // Lays out again and, when the rectangle changed, tells the descendants whose rectangles
    // changed (children before their parents) and then this game object.
    void DirtyRect();
    // For each rect-transform child of t whose rectangle changed: its own subtree first, then the
    // dimensions-changed message to its game object.
    static void DirtyRectRecurse(Transform& t);

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Nothing when both components are approximately equal to the current ones; otherwise the
    // value is stored and the rectangle laid out again (DirtyRect).
    void SetAnchoredPosition(const Vector2f& position);
    void SetSizeDelta(const Vector2f& sizeDelta);
    void SetPivot(const Vector2f& pivot);
    // With the tolerance of the other setters; the forms without notification write as they are.
    void SetAnchorMin(const Vector2f& anchor) { SetVectorApproximately(m_AnchorMin, anchor); }
    void SetAnchorMax(const Vector2f& anchor) { SetVectorApproximately(m_AnchorMax, anchor); }
    void SetAnchorMinWithoutNotification(const Vector2f& anchor) { m_AnchorMin = anchor; }
    void SetAnchorMaxWithoutNotification(const Vector2f& anchor) { m_AnchorMax = anchor; }

    // Corners of the rectangle in order lower-left, upper-left, upper-right, lower-right.
    void GetLocalCorners(Vector3f corners[4]);
    void GetWorldCorners(Vector3f corners[4]);
    // Recorded before re-parenting with the world pose kept, restored after it.
    void GetWorldSpace(Vector3f& position, Rectf& rect);
    void SetWorldSpace(Vector3f& position, Rectf& rect);

    // The reaction to kTransformChanged: re-layout on re-parenting; a position change made from
    // outside the layout moves the anchored position by the same amount.
    void OnTransformChanged(int mask);
    // Asks the managed layout code to re-drive this transform.
    void SendReapplyDrivenProperties();

    // Who drives this transform (a canvas, a layout) and which properties, by instance ID, so a
    // destroyed driver reads as none. Run time only: never stored.
    void SetDrivenByObject(Object* driver)
    {
        m_DrivenByObjectID = driver != nullptr ? driver->GetInstanceID() : 0;
    }
    Object* GetDrivenByObject() const
    {
        return m_DrivenByObjectID != 0 ? Object::IDToPointer(m_DrivenByObjectID) : nullptr;
    }
    void SetDrivenProperties(int properties) { m_DrivenProperties = properties; }
    int GetDrivenProperties() const { return m_DrivenProperties; }

    // Class hooks: the stored-name rename and the transform-changed handler.
    static void InitializeClass();
    static void CleanupClass() {}

  private:
    void SetVectorApproximately(Vector2f& field, const Vector2f& value);
    void DirtyRectAndNotify();

    Rectf m_CachedRect; // own space; (0, 0, 0, 0) means not laid out yet
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    int m_DrivenByObjectID = 0;
    int m_DrivenProperties = 0;
};

// Approximate equality of a current value a and a new value b: the difference is below 0.00008 or
// below a millionth of the larger magnitude.
bool RectTransformApproximately(float a, float b);

// What SmartReset reads of the sprite module (the sprite renderer and its sprite), installed by it
// when it starts. Without them no sprite is ever found.
struct SpriteQueries
{
    // The instance ID of the sprite a sprite renderer (class 212) refers to, 0 for none.
    int (*getRendererSpriteInstanceID)(const Orvex::Component& spriteRenderer);
    // Of a sprite (class 213): m_Rect, m_PixelsToUnits, and Sprite::GetBounds(offset), its local
    // box in units placed by its offset shifted by offset.
    Rectf (*getRect)(const Object& sprite);
    float (*getPixelsToUnits)(const Object& sprite);
    AABB (*getBounds)(const Object& sprite, const Vector2f& offset);
};
// Copies the queries; null clears them.
void SetSpriteQueries(const SpriteQueries* queries);

void RegisterClass_RectTransform();
} // namespace UI

void RegisterClass_RectTransform();
