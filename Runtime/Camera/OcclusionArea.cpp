/*
 * Stores a box in the local space of its game object and converts it to world space on request.
 * Transfer reads and writes the size, centre and view-volume flag, while the two getters fetch the
 * transform anew at each call, so nothing here goes stale when the object moves. Without a game
 * object or transform, the local values serve as world values.
 */
#include "Runtime/Camera/OcclusionArea.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <cmath>

OcclusionArea::OcclusionArea(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Size(0.0f, 0.0f, 0.0f)
    , m_Center(0.0f, 0.0f, 0.0f)
{
}

OcclusionArea::~OcclusionArea() {}

// Gives a unit box flagged as a view volume, unlike the constructor, which leaves a zero size and
// the flag off.
void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
}

template <class TransferFunction> void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version goes with the field layout below, so it is set before the first field is
    // transferred.
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    // Pads after the bool so that whatever follows in the stream starts aligned.
    transfer.Align();
}

// Defines the override and also instantiates Transfer for that type, since the template's body is
// not in the header.
#define ORVEX_OCCLUSIONAREA_REDIRECT(TransferType)                                                           \
    void OcclusionArea::VirtualRedirectTransfer(TransferType& transfer)                                      \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void OcclusionArea::Transfer<TransferType>(TransferType&);
ORVEX_OCCLUSIONAREA_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_OCCLUSIONAREA_REDIRECT(StreamedBinaryRead<false>)
ORVEX_OCCLUSIONAREA_REDIRECT(StreamedBinaryRead<true>)
ORVEX_OCCLUSIONAREA_REDIRECT(SafeBinaryRead)
ORVEX_OCCLUSIONAREA_REDIRECT(ProxyTransfer)
ORVEX_OCCLUSIONAREA_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_OCCLUSIONAREA_REDIRECT

Vector3f OcclusionArea::GetGlobalExtents() const
{
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    const Vector3f scale =
        transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    // The absolute value keeps extents from going negative under a mirrored scale: size 4 with
    // scale -3 gives |4 x -3 x 0.5| = 6. Rotation is not applied, so the extents run along the
    // object's own axes.
    return Vector3f(std::fabs(m_Size.x * scale.x * 0.5f), std::fabs(m_Size.y * scale.y * 0.5f),
                    std::fabs(m_Size.z * scale.z * 0.5f));
}

Vector3f OcclusionArea::GetGlobalCenter() const
{
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    // TransformPoint applies the object's position, rotation and scale, so the centre does follow
    // rotation.
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(OcclusionArea, "OcclusionArea", false)
