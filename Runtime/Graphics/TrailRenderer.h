#pragma once

// Leaves a fading ribbon behind its moving game object: the object's world position is recorded
// whenever it has moved far enough, points older than the lifetime are dropped, and the ribbon is
// drawn from the object back to the oldest point with the line strip builder and a five-key colour
// table. A trail that shrinks below two points after having had two may destroy its game object.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderer.h"

#include <deque>

// Five colour keys evenly spaced from the head (key 0) to the tail (key 4).
template <int kKeyCount> struct GradientDeprecated
{
    ColorRGBA32 m_Color[kKeyCount];

    static const char* GetTypeString() { return "Gradient"; }
    // "m_Color[0]" ... in key order.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]",
                                             "m_Color[4]", "m_Color[5]", "m_Color[6]", "m_Color[7]"};
        static_assert(kKeyCount <= 8, "names for eight keys");
        for (int i = 0; i < kKeyCount; ++i)
            transfer.Transfer(m_Color[i], kNames[i]);
    }
};

class TrailRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96)
    TrailRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    // White keys fading to transparent at the tail, a lifetime of 5 s, a minimum distance of 0.1;
    // the trail is emptied and records the object's position on the next update.
    void Reset() override;
    // The byte-swapped write stays the base's.
    using Renderer::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // After the renderer's fields: "m_Time", "m_StartWidth", "m_EndWidth", "m_Colors",
    // "m_MinVertexDistance", "m_Autodestruct". A read of m_Autodestruct false disarms the
    // self-destruction.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Expires old points, records a moved object's position, arms and fires the self-destruction,
    // and puts the trail back on the update list: once per frame.
    void UpdateRenderer() override;
    // The world box is the trail's own; the local box is it in the frame of the object's position
    // and rotation.
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The transform-changed message: the renderer's handling, then a point may be recorded.
    void TransformChanged(int changeMask);
    float GetHalfMaxLineWidth() const;

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_LineParameters.startWidth; }
    void SetStartWidth(float width) { m_LineParameters.startWidth = width; }
    float GetEndWidth() const { return m_LineParameters.endWidth; }
    void SetEndWidth(float width) { m_LineParameters.endWidth = width; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const GradientDeprecated<5>& GetColors() const { return m_Colors; }

    // Newest first.
    int GetPointCount() const { return (int)m_TrailPoints.size(); }
    const Vector3f& GetPoint(int index) const { return m_TrailPoints[(size_t)index]; }
    float GetPointTime(int index) const { return m_TrailTimes[(size_t)index]; }
    const MinMaxAABB& GetTrailBounds() const { return m_TrailBounds; }
    bool GetHadSegment() const { return m_HadSegment; }

    static void InitializeClass();

  private:
    bool m_TransformChanged = false;
    bool m_HadSegment = false;
    std::deque<Vector3f> m_TrailPoints; // newest first
    std::deque<float> m_TrailTimes;     // in step with the points
    MinMaxAABB m_TrailBounds;
    GradientDeprecated<5> m_Colors;
    LineParameters m_LineParameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
};
