/*
 * Computes the wind that acts on a world-space box, per zone and summed over the listed zones.
 * AddToManager puts a zone in the shared manager's list, and RemoveFromManager or the destructor
 * takes it out, since the list holds raw pointers it does not own. A force query reads the level
 * time once, then asks each listed zone, which combines direction, strength, pulse and, when not
 * directional, a distance fade. The manager is reached through one static pointer that the
 * start-up and clean-up callbacks set and clear.
 */
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_OBJECT_CLASS(WindZone, "WindZone", false)

WindZone::WindZone(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Mode(kWindDirectional)
    , m_Radius(20.0f)
    , m_WindMain(1.0f)
    , m_WindTurbulence(1.0f)
    , m_WindPulseMagnitude(0.5f)
    , m_WindPulseFrequency(0.01f)
{
}

namespace
{
WindManager* s_WindManager = nullptr;

// Hands the two functions over during static initialisation; the pointer above is
// constant-initialised, so it is already null by then.
RegisterRuntimeInitializeAndCleanup s_WindManagerCallbacks(WindManager::StaticInitialize, WindManager::StaticDestroy);

const Transform* TransformOf(const WindZone& zone)
{
    Orvex::GameObject* owner = zone.GetGameObjectPtr();
    return owner != nullptr ? owner->QueryComponentTransform() : nullptr;
}

Vector3f WorldPosition(const WindZone& zone)
{
    const Transform* transform = TransformOf(zone);
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

Vector3f WorldForward(const WindZone& zone)
{
    // Without a transform the zone blows along world +Z, the same axis that is rotated below when
    // there is one.
    const Transform* transform = TransformOf(zone);
    if (transform == nullptr)
        return Vector3f(0.0f, 0.0f, 1.0f);
    // Unit length matters: callers multiply this by the strength, so the transform must not add a
    // scale of its own.
    return NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
}

// 1 − d² / r² from the zone's position to the box's nearest point; NaN (radius 0 at distance 0)
// counts as outside.
float SphericalFade(const WindZone& zone, const Vector3f& position, const AABB& box)
{
    // With radius 20 and a box 10 away this is 1 - 100 / 400 = 0.75; at 20 or more it is 0 or less
    // and the zone does not reach the box.
    const float fade = 1.0f - CalculateSqrDistance(position, box) / (zone.m_Radius * zone.m_Radius);
    return fade > 0.0f ? fade : 0.0f;
}

// From the zone towards three quarters up the box.
Vector3f SphericalDirection(const Vector3f& position, const AABB& box)
{
    const Vector3f& center = box.GetCenter();
    // The extent is half the height: a box from y 0 to 4 has centre 2 and extent 2, so the target
    // is at y 3.
    const Vector3f target(center.x, center.y + 0.5f * box.GetExtent().y, center.z);
    return NormalizeSafe(target - position);
}
} // namespace

WindZone::~WindZone()
{
    // Tests the pointer instead of calling GetInstance, which would create a manager just to
    // search an empty list.
    if (s_WindManager != nullptr)
        s_WindManager->Remove(*this);
}

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read without a range check; the force code compares only with kWindDirectional, so any other
    // value acts as spherical.
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

// Each use defines one virtual override and explicitly instantiates Transfer for that type,
// because the template's body is visible only in this source file.
#define ORVEX_WIND_ZONE_REDIRECT(TransferType)                                                               \
    void WindZone::VirtualRedirectTransfer(TransferType& transfer)                                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void WindZone::Transfer<TransferType>(TransferType&);
ORVEX_WIND_ZONE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_WIND_ZONE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_WIND_ZONE_REDIRECT(RemapPPtrTransfer)
ORVEX_WIND_ZONE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_WIND_ZONE_REDIRECT(SafeBinaryRead)
ORVEX_WIND_ZONE_REDIRECT(ProxyTransfer)
ORVEX_WIND_ZONE_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_WIND_ZONE_REDIRECT

void WindZone::AddToManager()
{
    WindManager& manager = WindManager::GetInstance();
    // Removing first keeps a zone from being listed twice, which would double its force. A zone
    // added again moves to the end: A, B becomes B, A.
    manager.Remove(*this);
    manager.Add(*this);
}

void WindZone::RemoveFromManager()
{
    if (s_WindManager != nullptr)
        s_WindManager->Remove(*this);
}

Vector4f WindZone::ComputeWindForce(const AABB& box, float time) const
{
    const Vector3f& center = box.GetCenter();
    // The x and z terms shift the phase by place: a box 10 units further along x is 1 radian
    // ahead.
    const float phase = time * kPI * m_WindPulseFrequency + 0.1f * center.x + 0.1f * center.z;
    // Three cosines of different rates make a slowly changing gust around 1. It stays within 1 ±
    // 0.999 × magnitude, so a magnitude of 0.5 gives about 0.5 to 1.5.
    const float pulse =
        (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * m_WindPulseMagnitude + 1.0f;
    if (m_Mode != kWindDirectional)
    {
        const Vector3f position = WorldPosition(*this);
        const float fade = SphericalFade(*this, position, box);
        if (fade <= 0.0f)
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        const Vector3f force = SphericalDirection(position, box) * (m_WindMain * pulse * fade);
        return Vector4f(force.x, force.y, force.z, m_WindTurbulence * pulse * fade);
    }
    const Vector3f force = WorldForward(*this) * (m_WindMain * pulse);
    return Vector4f(force.x, force.y, force.z, m_WindTurbulence * pulse);
}

bool WindZone::ComputeWindVector(const AABB& box, Vector4f& out) const
{
    // Shares the reach test with ComputeWindForce, so both agree on which boxes a zone touches;
    // the fade's value itself is dropped here.
    Vector3f direction;
    if (m_Mode != kWindDirectional)
    {
        const Vector3f position = WorldPosition(*this);
        if (SphericalFade(*this, position, box) <= 0.0f)
            return false;
        direction = SphericalDirection(position, box);
    }
    else
        direction = WorldForward(*this);
    out = Vector4f(direction.x, direction.y, direction.z, m_WindMain);
    return true;
}

WindManager& WindManager::GetInstance()
{
    if (s_WindManager == nullptr)
        StaticInitialize();
    return *s_WindManager;
}

void WindManager::StaticInitialize()
{
    // GetInstance may have made the manager before the start-up callback runs; a second one would
    // lose the zones already listed.
    if (s_WindManager == nullptr)
        s_WindManager = new WindManager();
}

void WindManager::StaticDestroy()
{
    delete s_WindManager;
    // Clearing the pointer turns later removals by surviving zones into no-ops and lets
    // GetInstance build a new manager.
    s_WindManager = nullptr;
}

Vector4f WindManager::ComputeWindForce(const AABB& box) const
{
    const float time = (float)GetGameTime().timeSinceLevelLoad;
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    // Opposite winds cancel in x, y and z, while their turbulence in w still adds up. An empty
    // list gives zero.
    for (const WindZone* zone : m_Zones)
    {
        const Vector4f force = zone->ComputeWindForce(box, time);
        sum.x += force.x;
        sum.y += force.y;
        sum.z += force.z;
        sum.w += force.w;
    }
    return sum;
}

void WindManager::Add(WindZone& zone)
{
    m_Zones.push_back(&zone);
}

void WindManager::Remove(WindZone& zone)
{
    // A zone that is not listed is ignored, so the destructor can follow RemoveFromManager without
    // harm.
    WindZone** found = std::find(m_Zones.begin(), m_Zones.end(), &zone);
    if (found != m_Zones.end())
        m_Zones.erase(found);
}
