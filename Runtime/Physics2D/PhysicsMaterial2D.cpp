/*
 * Implements the 2D surface material, which holds a friction and a bounciness value. Setters and
 * CheckConsistency pass both through the same clamp, so set and loaded values end in the range 0
 * to 100000.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"

#include <algorithm>
#include <type_traits>

namespace
{
const int kMaterial2DValueFlags = 2048;

// NaN becomes 0 as a negative value does.
float ClampSurfaceValue(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    // Caps large input: 250000 and infinity both become 100000.
    return std::min(value, 100000.0f);
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(PhysicsMaterial2D, "PhysicsMaterial2D", false)

void RegisterClass_PhysicsMaterial2D()
{
    RegisterInitializeClassCallback(PhysicsMaterial2D::GetClassIDStatic(), PhysicsMaterial2D::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

// Friction starts at 0 here; the default of 0.4 comes only from Reset.
PhysicsMaterial2D::PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Friction(0.0f)
    , m_Bounciness(0.0f)
{
}

PhysicsMaterial2D::~PhysicsMaterial2D() {}

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency()
{
    // The base class check runs first, then the loaded values are clamped as in the setters.
    Super::CheckConsistency();
    m_Friction = ClampSurfaceValue(m_Friction);
    m_Bounciness = ClampSurfaceValue(m_Bounciness);
}

void PhysicsMaterial2D::SetFriction(float value)
{
    m_Friction = ClampSurfaceValue(value);
}

void PhysicsMaterial2D::SetBounciness(float value)
{
    m_Bounciness = ClampSurfaceValue(value);
}

template <class TransferFunction> void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping concerns references only, and the two floats hold none, so it ends after the base
    // class part.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_Friction, "friction", kMaterial2DValueFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kMaterial2DValueFlags);
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(PhysicsMaterial2D)
