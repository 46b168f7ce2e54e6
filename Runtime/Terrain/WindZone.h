#pragma once

// A component that makes wind: directional along its forward axis, or spherical around its
// position up to a radius, with a main strength, turbulence and a slow pulse. The wind manager
// lists the enabled zones in the order they were enabled; the particle systems' external forces
// read the zones' fields from that list. Main thread only.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class AABB;

class WindZone final : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(WindZone, Behaviour, 182)
    enum WindZoneMode
    {
        kWindDirectional = 0,
        kWindSpherical = 1
    };
    WindZone(MemLabelId label, ObjectCreationMode mode);
    ~WindZone() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour: mode, radius, main, turbulence, pulse magnitude, pulse frequency.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AddToManager() override;
    void RemoveFromManager() override;

    // The force on a world box at a time: (direction × main × pulse × fade, turbulence × pulse
    // × fade). Boxes at other places pulse out of step.
    Vector4f ComputeWindForce(const AABB& box, float time) const;
    // (direction, main) without pulse or fade; false, out untouched, when a spherical zone does
    // not reach the box.
    bool ComputeWindVector(const AABB& box, Vector4f& out) const;

    static void InitializeClass() {}
    static void CleanupClass() {}

    int m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
};

// The enabled wind zones, first enabled first. Made and freed with the run-time start-up and
// clean-up; made on first use where start-up did not run.
class WindManager
{
  public:
    static WindManager& GetInstance();
    static void StaticInitialize();
    // Unlists every zone and frees the manager.
    static void StaticDestroy();
    const dynamic_array<WindZone*>& GetList() const { return m_Zones; }
    void Add(WindZone& zone);
    void Remove(WindZone& zone);
    // The sum of every listed zone's force, in list order, at the time since the level loaded.
    Vector4f ComputeWindForce(const AABB& box) const;

  private:
    dynamic_array<WindZone*> m_Zones;
};
