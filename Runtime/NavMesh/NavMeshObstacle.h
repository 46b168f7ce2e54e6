#pragma once

// The component agents must get around (class 208): a box or an upright capsule around its game
// object. Each frame after the scripts the manager refreshes its motion state; the crowd avoids it
// unless it carves and stands still.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct NavMeshCarveData;

enum NavMeshObstacleShape
{
    kObstacleShapeCapsule = 0,
    kObstacleShapeBox = 1
};

class NavMeshObstacle : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour, 208)
    NavMeshObstacle(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    int CalculateSupportedMessages() override;
    void ThreadedCleanup() {}

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass() {}

    void AddToManager() override;
    void RemoveFromManager() override;
    void MainThreadCleanup() override;
    void OnNavMeshCleanup() {}
    void OnNavMeshInitialize() {}

    void OnTransformChanged(int mask);
    void OnVelocityChanged(const Vector3f* velocity);

    void SetShape(int shape);
    void SetCenter(const Vector3f& center);
    void SetExtents(const Vector3f& extents);
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetCarving(bool carve);
    void SetCarveOnlyStationary(bool value);
    void SetMoveThreshold(float threshold);
    void SetTimeToStationary(float seconds);
    void SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }

    int GetShape() const { return m_Shape; }
    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtents() const { return m_Extents; }
    bool GetCarving() const { return m_Carve; }
    bool GetCarveOnlyStationary() const { return m_CarveOnlyStationary; }
    float GetMoveThreshold() const { return m_MoveThreshold; }
    float GetTimeToStationary() const { return m_TimeToStationary; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool IsMoving() const { return m_Moving != 0; }
    int GetVersion() const { return m_Version; }
    unsigned int GetDirtyFlags() const { return m_DirtyFlags; }
    int& GetManagerHandle() { return m_ManagerHandle; }

    Vector3f GetWorldExtents() const;
    Vector3f GetWorldCenter() const;
    void GetWorldCenterAndAxes(Vector3f& centre, Vector3f& x, Vector3f& y, Vector3f& z) const;
    void GetCarveData(NavMeshCarveData& data) const;

    bool HasMoved(float threshold) const;
    void SnapshotTransform();
    // Once a frame: bumps the version when the shape must be redone, moves between moving and resting.
    void UpdateState();
    void UpdateState(float deltaTime);
    void FitExtents();

    static Vector3f s_DefaultCylinderExtents;
    static Vector3f s_DefaultBoxExtents;

  private:
    Vector3f WorldExtentsFor(const Vector3f& scale) const;

    int m_ManagerHandle;
    int m_Shape;
    Vector3f m_Center;
    Vector3f m_Extents;
    bool m_Carve;
    bool m_CarveOnlyStationary;
    float m_MoveThreshold;
    float m_TimeToStationary;
    Vector3f m_Velocity;
    Vector3f m_SnapshotPosition;
    Quaternionf m_SnapshotRotation;
    Vector3f m_SnapshotScale;
    float m_SnapshotSizeSqr;
    unsigned int m_DirtyFlags;
    int m_Moving;
    float m_StationaryTime;
    int m_Version;
};

void RegisterClass_NavMeshObstacle();
