/*
 * Declares the agent component and the plain record that carries off-mesh link data to scripts.
 * Settings such as radius and speed are members of the component, while the simulated position,
 * corridor and area costs belong to a crowd record reached through m_AgentHandle. That handle
 * steers the script calls: when it is -1 they log or fall back to a neutral answer, otherwise they
 * go on to dtCrowd, the navigation mesh manager or the Detour mesh. Code that moves the agent
 * reads the simulated position back afterwards and writes it to the transform only if
 * m_UpdatePosition is set.
 */
#pragma once

// The component that walks its game object on the navigation mesh (class 195): one crowd agent
// while enabled, active, playing and near a loaded mesh. Its feet are the transform's local point
// (0, -m_BaseOffset, 0); after each crowd step the simulated position and a smoothed heading are
// written back to the transform.

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/NavMesh/NavMeshPath.h"

#include <utility>

// Forward declarations are enough here because the class names these types only through pointers
// and references.
class Transform;
class dtCrowd;
class dtNavMesh;
class dtQueryFilter;
struct dtCrowdAgent;
struct dtCrowdAgentParams;

// One off-mesh link as scripts receive it by value: 40 bytes, no pointers.
struct OffMeshLinkData
{
    // SetOffMeshLinkDataFlags writes 1 here once it finds a connection. When a link query fails,
    // this and all other fields are zero.
    int m_Valid;
    int m_Activated;
    // Copied from the connection's userId, the same number ActivateCurrentOffMeshLink uses to look
    // up the link object.
    int m_InstanceID;
    int m_LinkType;
    Vector3f m_StartPos;
    Vector3f m_EndPos;
};
// Four 4-byte ints take 16 bytes and two vectors of three floats take 24, which makes 40. Adding a
// field stops the build here, before any reader of the fixed layout can go out of step.
static_assert(sizeof(OffMeshLinkData) == 40, "scripts receive the record by value");

class NavMeshAgent final : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour, 195)
    NavMeshAgent(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void ThreadedCleanup() {}

    // A member template cannot be virtual, so each concrete transfer type needs its own overload
    // in front of Transfer.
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
    // Returns nothing, so a caller that needs the outcome asks InCrowdSystem afterwards, as Warp
    // does.
    void AddToCrowdSystem();
    void RemoveFromCrowdSystem();
    void OnNavMeshAdded();
    void UpdateActiveAgentParameters();
    void FillAgentParams(dtCrowdAgentParams& params) const;

    void OnTransformChanged(int mask);
    // Runs on a transform job: writes this agent's transform without notification; the mask to send.
    int UpdateTransformGetMessageMask(float deltaTime, Transform** out);
    void UpdateRotation(Transform& transform, float deltaTime);

    // Only -1 means "outside". Handle 0 counts as an agent in the crowd, so never test the handle
    // for truth.
    bool InCrowdSystem() const { return m_AgentHandle != -1; }
    // Hands out a mutable reference, so callers can change m_ManagerHandle with no check in this
    // class.
    int& GetManagerHandle() { return m_ManagerHandle; }
    // The operations dereference the results of this group without a null test, so call them only
    // after InCrowdSystem or CheckPlaced has returned true.
    dtCrowd* GetCrowdSystem() const;
    const dtNavMesh* GetInternalNavMesh() const;
    const dtCrowdAgent* GetInternalAgent() const;
    const dtQueryFilter* GetFilter() const;
    // The link polygon the crowd's animation record holds; 0 outside the crowd or off a link.
    unsigned long long GetInternalAnimationPolyRef() const;
    void SetInternalAnimationPolyRef(unsigned long long polygon);

    float CalculateScaledRadius() const;
    float CalculateScaledHeight() const;
    std::pair<float, float> CalculateDimensionScales() const;

    // Script operations. Those that need the crowd log "\"<name>\" can only be called on an active
    // agent that has been placed on a NavMesh." off it and answer a neutral value.
    bool SetDestination(const Vector3f& target);
    bool IsOnNavMesh() const { return InCrowdSystem(); }
    Vector3f GetPosition() const;
    Vector3f GetVelocity() const;
    float GetRemainingDistance() const;
    int CalculatePolygonPath(const Vector3f& target, NavMeshPath* path);
    bool SetPath(const NavMeshPath* path);
    void ResetPath();
    bool DistanceToEdge(NavMeshHit* hit) const;
    bool Raycast(const Vector3f& target, NavMeshHit* hit) const;
    bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHit* hit) const;
    void Move(const Vector3f& offset);
    void Stop();
    void Resume();
    void CompleteOffMeshLink();
    void SetAreaCost(unsigned int area, float cost);
    float GetAreaCost(unsigned int area) const;

    // These calls log nothing off the crowd. Getters fall back to infinity, zero, false or the
    // transform's position, and SetPosition and SetVelocity return without effect. Warp differs:
    // it moves the transform and tries to join the crowd even when the agent was outside it.
    Vector3f GetDestination() const;
    void SetPosition(const Vector3f& position);
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetDesiredVelocity() const;
    Vector3f GetNextCorner() const;
    Vector3f GetGroundPosition() const;
    Vector3f GetEndPositionOfCurrentPath() const;
    int GetPathStatus() const;
    bool PathPending() const;
    bool HasPath() const;
    bool IsPathStale() const;
    bool IsPathValid() const;
    bool IsPathPartial() const;
    bool IsOnOffMeshLink() const;
    void CopyPath(NavMeshPath* path) const;
    bool Warp(const Vector3f& position);
    unsigned int GetCurrentPolygonMask() const;
    void ActivateCurrentOffMeshLink(bool activated);
    bool GetCurrentOffMeshLinkData(OffMeshLinkData* data) const;
    bool GetNextOffMeshLinkData(OffMeshLinkData* data) const;
    static bool SetOffMeshLinkDataFlags(OffMeshLinkData* data, unsigned long long ref);

    void SetRadius(float v);
    void SetHeight(float v);
    void SetSpeed(float v);
    void SetAngularSpeed(float v);
    void SetAcceleration(float v);
    void SetStoppingDistance(float v);
    void SetAvoidancePriority(int v);
    void SetAreaMask(unsigned int v);
    void SetObstacleAvoidanceType(int v);
    void SetAutoTraverseOffMeshLink(bool v);
    void SetAutoBraking(bool v);
    void SetAutoRepath(bool v);
    void SetBaseOffset(float v);
    void SetUpdateRotation(bool v);
    // Only stores the flag. Move and SetPosition read it to decide whether the transform follows
    // the simulated position at once.
    void SetUpdatePosition(bool v) { m_UpdatePosition = v; }

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    float GetBaseOffset() const { return m_BaseOffset; }
    float GetSpeed() const { return m_Speed; }
    float GetAngularSpeed() const { return m_AngularSpeed; }
    float GetAcceleration() const { return m_Acceleration; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    int GetAvoidancePriority() const { return avoidancePriority; }
    unsigned int GetAreaMask() const { return m_WalkableMask; }
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    float GetYawAngle() const { return m_YawAngle; }
    void SetYawAngleForTesting(float yaw) { m_YawAngle = yaw; }
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    bool GetAutoBraking() const { return m_AutoBraking; }
    bool GetAutoRepath() const { return m_AutoRepath; }
    bool GetUpdatePosition() const { return m_UpdatePosition; }
    bool GetUpdateRotation() const { return m_UpdateRotation; }

  private:
    bool CheckPlaced(const char* operation) const;
    Transform& GetAgentTransform() const;
    Vector3f FeetPosition() const;
    template <class T> void SetAndPush(T& member, T value);
    // The clamps of CheckConsistency after its base class's check.
    void ClampSettings();

    float m_Radius;
    float m_Height;
    float m_BaseOffset;
    float m_Speed;
    float m_AngularSpeed;
    float m_YawAngle;
    float m_Acceleration;
    float m_StoppingDistance;
    int m_AgentHandle;
    // This ID and the polygon ref below remember the link last switched off by
    // ActivateCurrentOffMeshLink, so that a later call with true can switch the same link on
    // again. That call then zeroes both.
    int m_DeactivatedLinkInstanceID;
    unsigned long long m_DeactivatedLinkRef;
    int m_ManagerHandle;
    int m_ObstacleAvoidanceType;
    unsigned int m_WalkableMask;
    int avoidancePriority;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    // No non-const reference can bind to a bit-field, so SetAndPush, which takes its member by
    // reference, cannot be used on these two.
    bool m_UpdatePosition : 1;
    bool m_UpdateRotation : 1;
};

void RegisterClass_NavMeshAgent();
