#pragma once

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/Joint.h"

namespace Orvex
{
// Keeps its body within a band of distances from the connected body's anchor, or a point in the
// world, pulled back by a spring (class 145). Over the kit's distance joint.
class SpringJoint : public Joint
{
    ORVEX_DECLARE_OBJECT_CLASS(SpringJoint, Joint, 145)
    SpringJoint(MemLabelId label, ObjectCreationMode mode);

    ORVEX_DECLARE_PHYSICS_TRANSFER()
    // The joint base without axis, then "m_Spring", "m_Damper", "m_MinDistance",
    // "m_MaxDistance" (the spring before the band), then the break values and the collision flag.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;

    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    // Stored as given; a live joint takes them at once.
    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);

  private:
    // Both ends of the band, in the order that never leaves the live joint's minimum above its
    // maximum on the way.
    void ApplyLimits();

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
};
} // namespace Orvex

void RegisterClass_SpringJoint();
