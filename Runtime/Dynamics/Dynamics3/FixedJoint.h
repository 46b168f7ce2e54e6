#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/Joint.h"

// Welds its body to the connected body, or to the world, in the relative pose they have when it
// is created (class 138). It stores no anchor or axis.
class FixedJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(FixedJoint, Joint, 138)
    FixedJoint(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // The component, "m_ConnectedBody", then the break values and the collision flag.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;
};

void RegisterClass_FixedJoint();
