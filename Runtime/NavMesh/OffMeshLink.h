#pragma once

// The component that joins two places of the navigation mesh the mesh does not connect (class 191):
// one off-mesh connection between the world positions of its start and end transforms, re-made when
// an end moves beyond the connection's radius, its area changes or a script asks.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class NavMeshAgent;
class Transform;

class OffMeshLink : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour, 191)
    OffMeshLink(MemLabelId label, ObjectCreationMode mode);
    ~OffMeshLink() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override {}
    void SmartReset() override {}
    void MainThreadCleanup() override;
    void ThreadedCleanup() {}

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass() {}
    static void CleanupClass() {}

    void AddToManager() override;
    void RemoveFromManager() override;

    void OnNavMeshCleanup();
    void RemoveConnection();
    void AddConnection();
    // The re-make: the old connection goes, a new one is made from the ends as they stand now.
    void UpdatePositions();
    // Each frame while playing: the re-make when one is pending or an end moved (auto-update on).
    void UpdateMovedPositions();
    bool HasEndpointsMoved() const;

    void SetCostOverride(float cost);
    float GetCostOverride() const { return m_CostOverride; }
    void SetActivated(bool activated);
    bool GetActivated() const { return m_Activated; }
    // Areas of 32 and above are refused: the connection's flags are 1 << area.
    void SetArea(unsigned int area);
    unsigned int GetArea() const { return m_AreaIndex; }
    void SetBiDirectional(bool value);
    bool GetBiDirectional() const { return m_BiDirectional; }
    void SetAutoUpdatePositions(bool value) { m_AutoUpdatePositions = value; }
    bool GetAutoUpdatePositions() const { return m_AutoUpdatePositions; }
    void SetStartTransform(Transform* transform);
    void SetEndTransform(Transform* transform);
    Transform* GetStartTransform() const;
    Transform* GetEndTransform() const;
    bool GetOccupied() const;

    unsigned long long GetConnectionRef() const { return m_ConnectionRef; }
    bool GetNeedsUpdate() const { return m_NeedsUpdate; }
    int& GetManagerHandle() { return m_ManagerHandle; }
    const Vector3f& GetConnectedStartPosition() const { return m_ConnectedStartPosition; }
    const Vector3f& GetConnectedEndPosition() const { return m_ConnectedEndPosition; }
    float GetConnectedRadius() const { return m_ConnectedRadius; }

  private:
    bool IsGameObjectActive() const;

    unsigned long long m_ConnectionRef;
    // The manager's mesh generation the connection was made in: a reference of an earlier mesh names
    // nothing of the current one and is never removed from it.
    unsigned int m_ConnectionGeneration;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    Vector3f m_ConnectedEndPosition;
    Vector3f m_ConnectedStartPosition;
    float m_ConnectedRadius;
    float m_CostOverride;
    unsigned int m_AreaIndex;
    int m_ManagerHandle;
    bool m_AutoUpdatePositions;
    bool m_NeedsUpdate;
    bool m_BiDirectional;
    bool m_Activated;
};

// An agent crossing a connection a link made: the agent's index in the manager's list and the
// connection's user id, the link's instance ID.
struct AgentLinkState
{
    int agentIndex;
    unsigned int linkInstanceID;
};

void ExtractAgentLinkStates(const dynamic_array<NavMeshAgent*>& agents, dynamic_array<AgentLinkState>& out);
void UpdateAgentLinkStates(const dynamic_array<AgentLinkState>& states, dynamic_array<NavMeshAgent*>& agents);

void RegisterClass_OffMeshLink();
