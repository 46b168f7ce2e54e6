#pragma once

// Draws a camera-facing ribbon through a list of points, with width and colour running from the
// first point to the last, as one triangle strip rebuilt for every camera and material pass.

#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderer.h"

class LineRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120)
    LineRenderer(MemLabelId label, ObjectCreationMode mode);
    ~LineRenderer() override;

    // World space, the points (0, 0, 0) and (0, 0, 1), opaque white; the widths stay.
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The byte-swapped write stays the base's.
    using Renderer::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // After the renderer's fields: "m_Positions", "m_Parameters", "m_UseWorldSpace".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The bounds cover the points only, not the width.
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // A negative count is logged and taken as 0; new points are (0, 0, 0).
    void SetVertexCount(int count);
    // An index outside the points is logged and changes nothing.
    void SetPosition(int index, const Vector3f& position);
    void SetUseWorldSpace(bool worldSpace);
    void SetWidth(float startWidth, float endWidth);
    // Each channel clamped to 0..1 and rounded to a byte.
    void SetColors(const ColorRGBAf& start, const ColorRGBAf& end);

    int GetVertexCount() const { return (int)m_Positions.size(); }
    const Vector3f* GetPositions() const { return m_Positions.data(); }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    const LineParameters& GetParameters() const { return m_Parameters; }

    static void InitializeClass();

  private:
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    dynamic_array<Vector3f> m_Positions;
};

// Puts the line and trail renderers' registrations where the class registry looks for them; with
// the renderer base's (InstallRendererClasses).
void InstallLineAndTrailRendererClasses();
