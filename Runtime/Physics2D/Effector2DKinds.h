/*
 * Declares four effectors that act on the bodies touching a 2D collider, two designed for triggers
 * and two for solid colliders, all driven through the same set of virtual hooks. The area, point
 * and surface effectors leave the begin and pre-solve hooks empty and act in the update that
 * receives the time step. The platform effector does the reverse: its update is empty and it
 * judges the contact itself. Settings are plain fields changed through setters and checked by
 * CheckConsistency, and the three that act over time also hold a random generator.
 */
#pragma once

#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DClassMacros.h"

// Numbers for the selections, which the effectors hold as a single byte. The explicit values keep
// what is stored independent of the order of this list.
enum EffectorSelection2D
{
    kEffectorSelection2DRigidbody = 0,
    kEffectorSelection2DCollider = 1,
};
// How a force depends on the distance: not at all, by its inverse, or by the inverse of its
// square. At twice the distance the second gives a half and the third a quarter.
enum EffectorForceMode2D
{
    kEffectorForceMode2DConstant = 0,
    kEffectorForceMode2DInverseLinear = 1,
    kEffectorForceMode2DInverseSquared = 2,
};

// One force of fixed world direction and magnitude on every touching body, with drag. Class 249.
class AreaEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(AreaEffector2D, Effector2D, 249)
    AreaEffector2D(MemLabelId label, ObjectCreationMode mode);
    ~AreaEffector2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS

    void Reset() override;
    void CheckConsistency() override;
    // A trigger's contacts have no collision response to shape, and Box2D makes no pre-solve call
    // for sensors, so the work is left to the update.
    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetForceDirection() const { return m_ForceDirection; } // degrees
    void SetForceDirection(float degrees);
    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float variation);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    int GetForceTarget() const { return m_ForceTarget; }
    // Keeps the low eight bits alone: 257 is stored as 1. No range check is made here.
    void SetForceTarget(int target) { m_ForceTarget = (UInt8)target; }

  private:
    float m_ForceDirection;
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_Drag;
    float m_AngularDrag;
    UInt8 m_ForceTarget;
    // Held by value, so that draws for this effector do not disturb the sequence of another.
    Rand m_Random;
};

// Pushes or pulls every touching body along the line from a source point, constant or falling off
// with distance. Class 250.
class PointEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(PointEffector2D, Effector2D, 250)
    PointEffector2D(MemLabelId label, ObjectCreationMode mode);
    ~PointEffector2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS

    void Reset() override;
    void CheckConsistency() override;
    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    // Both contact hooks are empty, so whatever this effector does to a body during contact has to
    // happen here.
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float variation);
    float GetDistanceScale() const { return m_DistanceScale; }
    void SetDistanceScale(float scale);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    // The selections and the mode store any byte; the step and the consistency check define the rest.
    int GetForceSource() const { return m_ForceSource; }
    void SetForceSource(int source) { m_ForceSource = (UInt8)source; }
    int GetForceTarget() const { return m_ForceTarget; }
    void SetForceTarget(int target) { m_ForceTarget = (UInt8)target; }
    int GetForceMode() const { return m_ForceMode; }
    void SetForceMode(int mode) { m_ForceMode = (UInt8)mode; }

  private:
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_DistanceScale;
    float m_Drag;
    float m_AngularDrag;
    // Bytes here, ints in the accessors: the getters widen without loss, the setters narrow.
    UInt8 m_ForceSource;
    UInt8 m_ForceTarget;
    UInt8 m_ForceMode;
    Rand m_Random;
};

// Shapes the contacts of a solid platform: one-way passage from below, friction and bounce on its
// sides. Class 251.
class PlatformEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(PlatformEffector2D, Effector2D, 251)
    PlatformEffector2D(MemLabelId label, ObjectCreationMode mode);
    ~PlatformEffector2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS

    void Reset() override;
    void CheckConsistency() override;
    // The same calculation runs at the first touch and before every solve. Box2D enables a contact
    // again each time it updates it, ahead of the pre-solve call, so a contact disabled at the
    // first touch alone would be solid again one step later.
    void BeginContactCallback(EffectorContact& contact) override { CalculateContactState(contact); }
    void PreSolveContactCallback(EffectorContact& contact) override { CalculateContactState(contact); }
    void ContactUpdateCallback(float) override {}
    bool UseContactUpdate() const override { return true; }
    // The reverse of the area and point effectors: one-way passage, friction and bounce belong to
    // a collision response, which a trigger does not have.
    bool DesignedForTrigger() const override { return false; }
    bool DesignedForNonTrigger() const override { return true; }
    // Ends every tracked contact so that touching bodies begin anew under the new settings.
    void RecalculateContacts() override;

    bool GetOneWay() const { return m_OneWay; }
    void SetOneWay(bool oneWay);
    bool GetSideFriction() const { return m_SideFriction; }
    void SetSideFriction(bool friction);
    bool GetSideBounce() const { return m_SideBounce; }
    void SetSideBounce(bool bounce);
    float GetSideAngleVariance() const { return m_SideAngleVariance; } // degrees
    void SetSideAngleVariance(float degrees);

  private:
    void CalculateContactState(EffectorContact& contact);

    bool m_OneWay;
    bool m_SideFriction;
    bool m_SideBounce;
    float m_SideAngleVariance;
};

// Drives every body resting on the surface along its tangent at a set speed. Class 252.
class SurfaceEffector2D : public Effector2D
{
    ORVEX_DECLARE_OBJECT_CLASS(SurfaceEffector2D, Effector2D, 252)
    SurfaceEffector2D(MemLabelId label, ObjectCreationMode mode);
    ~SurfaceEffector2D() override;
    ORVEX_DECLARE_PHYSICS2D_TRANSFERS

    void Reset() override;
    void CheckConsistency() override;
    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    // A trigger offers no surface to rest on, so this effector is meant for solid colliders.
    bool DesignedForTrigger() const override { return false; }
    bool DesignedForNonTrigger() const override { return true; }

    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetSpeedVariation() const { return m_SpeedVariation; }
    void SetSpeedVariation(float variation);

  private:
    float m_Speed;
    float m_SpeedVariation;
    Rand m_Random;
};

void RegisterClass_AreaEffector2D();
void RegisterClass_PointEffector2D();
void RegisterClass_PlatformEffector2D();
void RegisterClass_SurfaceEffector2D();
