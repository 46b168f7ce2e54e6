/*
 * Declares the settings object that other 2D physics code reads through getters and changes
 * through setters. Setting gravity or a tuning value updates Box2D at once, while iteration
 * counts, query flags and layer pairs change only the members. A load goes through the
 * VirtualRedirectTransfer overloads, and AwakeFromLoad then applies the result to Box2D.
 */
#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/Types.h"

#include <vector>

// A forward declaration is enough, because the class is used here only as the type argument of
// PPtr.
class PhysicsMaterial2D;

// The project's 2D physics settings: gravity, solver iterations and tuning values, query flags and
// the 32 x 32 layer collision matrix. Class 19 in manager slot 16. Every tuning setter writes the
// whole set into Box2D's run-time globals. Main thread only.
class Physics2DSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, 19)

    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    // Visits only the default material, where the other overloads handle the full set of fields.
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Defined in the source file, so it can be instantiated only there.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Brings loaded iteration counts and tuning values into the same ranges the setters enforce,
    // without touching Box2D.
    void CheckConsistency() override;
    // Puts the scalar settings back to their defaults and writes the tuning values to Box2D's
    // globals.
    void Reset() override;

    static void InitializeClass();
    static void CleanupClass();

    // Takes any vector without clamping, passes it to the world if there is one, and may wake
    // sleeping bodies.
    void SetGravity(const Vector2f& gravity);
    const Vector2f& GetGravity() const { return m_Gravity; }
    // Values of 0 or less are stored as 1.
    void SetVelocityIterations(int iterations);
    int GetVelocityIterations() const { return m_VelocityIterations; }
    void SetPositionIterations(int iterations);
    int GetPositionIterations() const { return m_PositionIterations; }
    // This and the other float setters store at least 0.0001 and at most 1e6, so a getter may
    // return something other than what was set. NaN is stored as 0.0001.
    void SetVelocityThreshold(float value);
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    void SetMaxLinearCorrection(float value);
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    // The limits apply to the degrees, and the getter returns degrees too; only Box2D's copy is in
    // radians.
    void SetMaxAngularCorrection(float degrees);
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    void SetMaxTranslationSpeed(float value);
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    void SetMaxRotationSpeed(float degrees);
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    // Its upper limit is 1 instead of 1e6.
    void SetMinPenetrationForPenalty(float value);
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    void SetBaumgarteScale(float value);
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    void SetBaumgarteTOIScale(float value);
    float GetBaumgarteTOIScale() const { return m_BaumgarteTimeOfImpactScale; }
    void SetTimeToSleep(float value);
    float GetTimeToSleep() const { return m_TimeToSleep; }
    void SetLinearSleepTolerance(float value);
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    void SetAngularSleepTolerance(float degrees);
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    // The three flag setters only store; a new value counts from the next time its getter is read.
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsStartInColliders(bool value) { m_RaycastsStartInColliders = value; }
    bool GetRaycastsStartInColliders() const { return m_RaycastsStartInColliders; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }

    // Layers outside 0 to 31 log an error and change nothing (the query answers false).
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    // Returns the live matrix, not a copy, so later IgnoreLayerCollision calls show through the
    // reference.
    const std::vector<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }

    // The world's gravity from the settings; any non-zero gravity wakes the dynamic bodies whose
    // gravity scale is not 0.
    void UpdateBox2DGravity();
    // Every Box2D tuning global from the settings.
    void UpdateBox2DProperties();

  private:
    void InitializeDefaults();
    void ClampValues();
    // Exactly 32 entries: existing ones stay, missing ones collide with everything.
    void ResizeLayerCollisionMatrix();

    // One row per layer. Bit j of row i is set when layers i and j collide, and the same fact is
    // repeated as bit i of row j.
    std::vector<UInt32> m_LayerCollisionMatrix;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    Vector2f m_Gravity;
    // Both counts are at least 1 once set or checked.
    int m_VelocityIterations;
    int m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection; // degrees
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed; // degrees
    // Copied to b2_polygonRadius.
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance; // degrees
    bool m_RaycastsHitTriggers;
    bool m_RaycastsStartInColliders;
    bool m_ChangeStopsCallbacks;
};

void RegisterClass_Physics2DSettings();
