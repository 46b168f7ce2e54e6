/*
 * Draws a ribbon along the path an object has recently travelled. A transform message sets a flag;
 * UpdateRenderer drops expired points and, when the flag is set, may record the current position;
 * Render then draws the points as a line strip. Points and times run in parallel, newest in front,
 * and must be pushed, popped and cleared together. Points are world positions, and their bounds
 * feed UpdateTransformInfo.
 */
#include "Runtime/Graphics/TrailRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <cstring>

namespace
{
// Destruction requested in the past runs at the delayed-call manager's next pass.
const float kDestroyNow = -100.0f;

// The void pointer is first taken as a Component and then cast down, which lets the compiler apply
// any offset between base and derived class.
void TrailTransformChangedHandler(void* receiver, int, MessageData& data)
{
    static_cast<TrailRenderer*>(static_cast<Orvex::Component*>(receiver))
        ->TransformChanged(data.GetData<int>());
}
} // namespace

// The bounds start as a single point at the origin. UpdateRenderer only grows them, so they
// include the origin until a successful Render replaces them.
TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererTrail, label, mode)
    , m_TrailBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
{
}

TrailRenderer::~TrailRenderer() {}

void TrailRenderer::Reset()
{
    Super::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors.m_Color[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.m_Color[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Makes the next update record a starting point even if the object has not moved.
    m_TransformChanged = true;
    m_TrailPoints.clear();
    m_TrailTimes.clear();
}

void TrailRenderer::TransformChanged(int changeMask)
{
    Renderer::TransformChanged(changeMask);
    m_TransformChanged = true;
}

float TrailRenderer::GetHalfMaxLineWidth() const
{
    return std::max(m_LineParameters.startWidth, m_LineParameters.endWidth) * 0.5f;
}

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    // Points keep float times, as stored: after about 36 hours of play they step by 1/64 s.
    const float now = (float)GetGameTime().curTime;
    // The oldest point is at the back, so the loop can stop at the first one still alive. With
    // m_Time 5, a point stored at 2.0 goes once now passes 7.0.
    while (!m_TrailTimes.empty() && now > m_TrailTimes.back() + m_Time)
    {
        m_TrailTimes.pop_back();
        m_TrailPoints.pop_back();
    }

    if (m_TransformChanged)
    {
        const Vector3f position = GetTransform().GetPosition();
        // Squared lengths avoid a square root: at a minimum distance of 0.1 the squared step must
        // exceed 0.01. An empty trail takes the position regardless.
        if (m_TrailPoints.empty() ||
            SqrMagnitude(m_TrailPoints.front() - position) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_TrailPoints.push_front(position);
            m_TrailTimes.push_front(now);
        }
        const Vector3f& newest = m_TrailPoints.front();
        const float h = GetHalfMaxLineWidth();
        const Vector3f half(h, h, h);
        m_TrailBounds.Encapsulate(newest - half);
        m_TrailBounds.Encapsulate(newest + half);
        BoundsChanged();
    }

    // Autodestruct waits until the trail has once had two points, so an object that has not yet
    // moved survives. It then fires when fewer than two remain, not only at zero.
    if (m_TrailPoints.size() >= 2)
        m_HadSegment = true;
    else if (m_Autodestruct && m_HadSegment && IsWorldPlaying() && GetGameObjectPtr() != nullptr)
        DestroyObjectDelayed(GetGameObjectPtr(), kDestroyNow);

    UpdateManagerState(true);
    m_TransformChanged = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    m_TransformInfo.transformType = (int)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    m_TransformInfo.worldAABB = AABB(m_TrailBounds);
    // The local box is derived from the world box just stored, so that assignment must come first.
    // Only position and rotation are passed, not scale.
    InverseTransformAABB(m_TransformInfo.worldAABB, transform.GetPosition(), transform.GetRotation(),
                         m_TransformInfo.localAABB);
}

void TrailRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    const int count = (int)m_TrailPoints.size();
    if (count < 2)
        return;
    LinePointScratch scratch(count);
    Vector3f* points = scratch.Get();
    // DrawLineStrip takes a pointer and a count, so the points are copied into one array.
    // Replacing the first element there leaves the recorded trail untouched.
    std::copy(m_TrailPoints.begin(), m_TrailPoints.end(), points);
    // The ribbon starts exactly at the object, however little it moved since the newest point.
    points[0] = GetTransform().GetPosition();

    m_LineParameters.colorTable = m_Colors.m_Color;
    MinMaxAABB bounds;
    if (!DrawLineStrip(*this, m_LineParameters, points, count, bounds, channels))
        return;
    // Half the larger width is added as a margin: widths 1 and 3 give 1.5.
    bounds.Expand(GetHalfMaxLineWidth());
    // Comparing bytes keeps an unchanged trail from reporting new bounds at every draw. This is
    // also where the box shrinks after old points expire.
    if (memcmp(&bounds, &m_TrailBounds, sizeof(MinMaxAABB)) != 0)
    {
        m_TrailBounds = bounds;
        BoundsChanged();
    }
}

template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time");
    transfer.Transfer(m_LineParameters.startWidth, "m_StartWidth");
    transfer.Transfer(m_LineParameters.endWidth, "m_EndWidth");
    transfer.Transfer(m_Colors, "m_Colors");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    // With autodestruct off, the earlier segment is forgotten, so switching it on later waits
    // until an update again finds two points.
    if (transfer.IsReading() && !m_Autodestruct)
        m_HadSegment = false;
}

// Transfer's body is in this file, so each transfer type needs its explicit instantiation here; a
// new type without a line would fail to link.
#define ORVEX_TRAILRENDERER_REDIRECT(TransferType)                                                           \
    void TrailRenderer::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void TrailRenderer::Transfer<TransferType>(TransferType&);
ORVEX_TRAILRENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TRAILRENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TRAILRENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TRAILRENDERER_REDIRECT(SafeBinaryRead)
ORVEX_TRAILRENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_TRAILRENDERER_REDIRECT

// Only the renderer's fields hold references.
void TrailRenderer::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
}

void TrailRenderer::InitializeClass()
{
    // The declared parameter type must match the int that the handler reads from the message.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              TrailTransformChangedHandler, kMessageParameterInt);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(TrailRenderer, "TrailRenderer", false)
