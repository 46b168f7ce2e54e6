/*
 * Keeps a list of points and draws them as one strip, stored either in world space or relative to
 * the object's transform. Edits that may change the box call BoundsChanged, and
 * UpdateTransformInfo later rebuilds the boxes from the points. Render brings the points into
 * world space in a scratch array and hands them to DrawLineStrip for the current camera.
 * Visibility follows the point count: two or more. The code at the end hooks up class registration
 * for this renderer and the trail renderer.
 */
#include "Runtime/Graphics/LineRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

LineRenderer::LineRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererLine, label, mode)
    , m_Positions(kMemRenderer)
{
    // Fewer than two points draw nothing.
    SetVisible(false);
}

LineRenderer::~LineRenderer() {}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    // The resize leaves both elements unset, so each has to be assigned. The result is a white
    // segment one unit long along z.
    m_Positions.resize_uninitialized(2);
    m_Positions[0] = Vector3f(0.0f, 0.0f, 0.0f);
    m_Positions[1] = Vector3f(0.0f, 0.0f, 1.0f);
    m_Parameters.m_StartColor = m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading fills m_Positions without going through SetVertexCount, so visibility is worked out
    // again here.
    SetVisible(m_Positions.size() >= 2);
    if (!(mode & 1))
        BoundsChanged();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    if (m_TransformDirty)
        m_TransformInfo.transformType = (int)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    if (!m_BoundsDirty)
        return;
    if (m_Positions.empty())
    {
        // No points: an empty box at the origin rather than one of infinities.
        m_TransformInfo.localAABB = m_TransformInfo.worldAABB = AABB::zero;
        return;
    }
    MinMaxAABB box;
    for (const Vector3f& point : m_Positions)
        box.Encapsulate(point);
    // The box is built in the space the points are stored in and the other one is derived from it
    // by matrix, so one pass over the points is enough.
    if (m_UseWorldSpace)
    {
        m_TransformInfo.worldAABB = AABB(box);
        TransformAABB(m_TransformInfo.worldAABB, transform.GetWorldToLocalMatrix(),
                      m_TransformInfo.localAABB);
    }
    else
    {
        m_TransformInfo.localAABB = AABB(box);
        TransformAABB(m_TransformInfo.localAABB, transform.GetLocalToWorldMatrix(),
                      m_TransformInfo.worldAABB);
    }
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    // Edits made since the bounds were read are announced again, so the scene refreshes them.
    if (m_BoundsDirty)
        BoundsChanged();
}

void LineRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    const int count = (int)m_Positions.size();
    if (count < 2)
        return;
    LinePointScratch scratch(count);
    Vector3f* points = scratch.Get();
    if (m_UseWorldSpace)
        memcpy(points, m_Positions.data(), sizeof(Vector3f) * (size_t)count);
    else
    {
        // DrawLineStrip applies only the world-to-camera matrix, so local points have to be
        // brought to world space first.
        Transform& transform = GetTransform();
        for (int i = 0; i < count; ++i)
            points[i] = transform.TransformPoint(m_Positions[(size_t)i]);
    }
    MinMaxAABB bounds;
    DrawLineStrip(*this, m_Parameters, points, count, bounds, channels);
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", this);
        // A negative count empties the line; left as it was, the cast to size_t below would turn
        // it into a huge size.
        count = 0;
    }
    UpdateManagerState(true);
    m_Positions.resize_initialized((size_t)count, Vector3f(0.0f, 0.0f, 0.0f));
    SetVisible(count >= 2);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    UpdateManagerState(true);
    // The array never grows here: with two points, index 2 is reported and no point changes.
    // SetVertexCount has to come first.
    if (index < 0 || (size_t)index >= m_Positions.size())
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", this);
    else
        m_Positions[(size_t)index] = position;
    BoundsChanged();
}

// The stored points are not converted, only read differently. A point (0, 0, 1) on an unrotated,
// unscaled object at (5, 0, 0) is drawn at (5, 0, 1) once the flag is off, so the boxes must be
// rebuilt.
void LineRenderer::SetUseWorldSpace(bool worldSpace)
{
    m_UseWorldSpace = worldSpace;
    UpdateManagerState(true);
    BoundsChanged();
}

// These are full widths; the builder halves them, so 0.2 puts each edge 0.1 from the line.
void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    BoundsChanged();
}

void LineRenderer::SetColors(const ColorRGBAf& start, const ColorRGBAf& end)
{
    m_Parameters.m_StartColor = ColorRGBA32(start);
    m_Parameters.m_EndColor = ColorRGBA32(end);
}

template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

// Transfer is defined here and not in a header, so each stream type gets its override and its
// explicit instantiation together in this file.
#define ORVEX_LINERENDERER_REDIRECT(TransferType)                                                            \
    void LineRenderer::VirtualRedirectTransfer(TransferType& transfer)                                       \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void LineRenderer::Transfer<TransferType>(TransferType&);
ORVEX_LINERENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_LINERENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_LINERENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_LINERENDERER_REDIRECT(SafeBinaryRead)
ORVEX_LINERENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_LINERENDERER_REDIRECT

// Only the renderer's fields hold references.
void LineRenderer::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
}

void LineRenderer::InitializeClass()
{
    // Data that stores the flag as m_WorldSpace is accepted for m_UseWorldSpace.
    RegisterAllowNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

ORVEX_IMPLEMENT_OBJECT_CLASS(LineRenderer, "LineRenderer", false)

namespace
{
void RegisterClass_LineRendererReal()
{
    RegisterInitializeClassCallback(LineRenderer::GetClassIDStatic(), LineRenderer::RegisterClass,
                                    LineRenderer::InitializeClass, nullptr, nullptr);
}

void RegisterClass_TrailRendererReal()
{
    RegisterInitializeClassCallback(TrailRenderer::GetClassIDStatic(), TrailRenderer::RegisterClass,
                                    TrailRenderer::InitializeClass, nullptr, nullptr);
}
} // namespace

// This only sets the two function pointers; a class is registered when its pointer is called, so
// the call has to come before that.
void InstallLineAndTrailRendererClasses()
{
    g_RegisterClassLineRenderer = RegisterClass_LineRendererReal;
    g_RegisterClassTrailRenderer = RegisterClass_TrailRendererReal;
}
