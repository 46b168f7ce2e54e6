/*
 * Keeps an occlusion gate in step with a portal component and registers the occlusion classes. The
 * portal index links the two: while it is -1 the component just holds its state, and once it is
 * set, SetIsOpen, AwakeFromLoad and Deactivate push a state to the scene. SetPortalIndex pushes
 * nothing itself, so a newly bound gate changes at the next of those calls. The index is not part
 * of the transferred data.
 */
#include "Runtime/Camera/OcclusionPortal.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

OcclusionPortal::OcclusionPortal(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Center(0.0f, 0.0f, 0.0f)
    , m_Size(1.0f, 1.0f, 1.0f)
{
}

OcclusionPortal::~OcclusionPortal() {}

template <class TransferFunction> void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    // The bool would leave the stream unaligned for the vectors that follow.
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}

#define ORVEX_OCCLUSIONPORTAL_REDIRECT(TransferType)                                                         \
    void OcclusionPortal::VirtualRedirectTransfer(TransferType& transfer)                                    \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void OcclusionPortal::Transfer<TransferType>(TransferType&);
ORVEX_OCCLUSIONPORTAL_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_OCCLUSIONPORTAL_REDIRECT(StreamedBinaryRead<false>)
ORVEX_OCCLUSIONPORTAL_REDIRECT(StreamedBinaryRead<true>)
ORVEX_OCCLUSIONPORTAL_REDIRECT(SafeBinaryRead)
ORVEX_OCCLUSIONPORTAL_REDIRECT(ProxyTransfer)
ORVEX_OCCLUSIONPORTAL_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_OCCLUSIONPORTAL_REDIRECT

bool OcclusionPortal::CalculatePortalEnabled() const
{
    // A missing or inactive game object counts as open, whatever m_Open says. A closed portal on
    // an inactive object therefore yields true, and yields false again once the object is active.
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return true;
    return m_Open;
}

void OcclusionPortal::SetIsOpen(bool open)
{
    // Stored before the push, because CalculatePortalEnabled reads it; it is also kept when no
    // gate is bound.
    m_Open = open;
    if (m_PortalIndex != -1)
        GetScene().SetOcclusionPortalEnabled(m_PortalIndex, CalculatePortalEnabled());
}

void OcclusionPortal::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed m_Open, so a bound gate is brought up to date after the base has
    // awoken.
    if (m_PortalIndex != -1)
        GetScene().SetOcclusionPortalEnabled(m_PortalIndex, CalculatePortalEnabled());
}

void OcclusionPortal::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Passes true outright instead of asking CalculatePortalEnabled, so the result does not depend
    // on whether the game object already reports itself inactive. m_Open is left alone and applies
    // again at the next AwakeFromLoad.
    if (m_PortalIndex != -1)
        GetScene().SetOcclusionPortalEnabled(m_PortalIndex, true);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(OcclusionPortal, "OcclusionPortal", false)

namespace
{
void RegisterClass_OcclusionAreaReal()
{
    RegisterInitializeClassCallback(OcclusionArea::GetClassIDStatic(), OcclusionArea::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterClass_OcclusionPortalReal()
{
    RegisterInitializeClassCallback(OcclusionPortal::GetClassIDStatic(), OcclusionPortal::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
} // namespace

// Registers nothing by itself: it points the two global hooks at the functions above, and the
// classes are registered when those hooks are called.
void InstallOcclusionAreaClasses()
{
    g_RegisterClassOcclusionArea = RegisterClass_OcclusionAreaReal;
    g_RegisterClassOcclusionPortal = RegisterClass_OcclusionPortalReal;
}
