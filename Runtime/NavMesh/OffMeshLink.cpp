/*
 * Ties a pair of transforms to an off-mesh connection in the navigation mesh and keeps that
 * connection in step as the ends or settings change. Registration with the manager and the
 * connection itself are separate states, held in m_ManagerHandle and m_ConnectionRef, and either
 * can exist without the other. Position changes flow through UpdateMovedPositions to
 * UpdatePositions, which drops the old connection before adding a new one. Cost and activation are
 * instead pushed into the live connection. Two free functions carry agents that are on links
 * across a change of polygon references, by way of the link's instance ID.
 */
#include "Runtime/NavMesh/OffMeshLink.h"

#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <limits>

ORVEX_IMPLEMENT_OBJECT_CLASS(OffMeshLink, "OffMeshLink", false)

namespace
{
// The ends before the link first connects.
const float kNotConnected = std::numeric_limits<float>::infinity();
// The area whose links make no connection.
const unsigned int kNotWalkableArea = 1;
const unsigned int kAreaCount = 32;
} // namespace

// Zero for the connection and -1 for the handle mean "none". The infinite ends make the first
// HasEndpointsMoved true for any finite positions, and the radius of 0.5 serves as the movement
// limit until a connection reports its own.
OffMeshLink::OffMeshLink(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_ConnectionRef(0)
    , m_ConnectionGeneration(0)
    , m_ConnectedEndPosition(kNotConnected, kNotConnected, kNotConnected)
    , m_ConnectedStartPosition(kNotConnected, kNotConnected, kNotConnected)
    , m_ConnectedRadius(0.5f)
    , m_CostOverride(-1.0f)
    , m_AreaIndex(0)
    , m_ManagerHandle(-1)
    , m_AutoUpdatePositions(false)
    , m_NeedsUpdate(false)
    , m_BiDirectional(true)
    , m_Activated(true)
{
}

OffMeshLink::~OffMeshLink() {}

template <class TransferFunction> void OffMeshLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    // Version 2 data holds the area under another name, so it is read into the same member, ahead
    // of the range check below, which then covers both names.
    if (transfer.IsOldVersion(2))
        transfer.Transfer(m_AreaIndex, "m_NavMeshLayer");
    // 1 << area is undefined from 32 on: such stored areas read as walkable.
    if (transfer.IsReading() && m_AreaIndex >= kAreaCount)
        m_AreaIndex = 0;
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}

// Visits only the object references, after those of the base class. A new PPtr member has to be
// added here as well as in Transfer, or remapping will miss it.
void OffMeshLink::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    if (transfer.BeginObjectTransfer(*this))
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        transfer.EndObjectTransfer();
    }
}

// A virtual function cannot be a template, so each transfer type gets its own override.
// RemapPPtrTransfer is left out because it has the handwritten one above.
#define ORVEX_OFF_MESH_LINK_REDIRECT(TransferType)                                                           \
    void OffMeshLink::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_OFF_MESH_LINK_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_OFF_MESH_LINK_REDIRECT(StreamedBinaryRead<false>)
ORVEX_OFF_MESH_LINK_REDIRECT(ProxyTransfer)
ORVEX_OFF_MESH_LINK_REDIRECT(StreamedBinaryRead<true>)
ORVEX_OFF_MESH_LINK_REDIRECT(SafeBinaryRead)
#undef ORVEX_OFF_MESH_LINK_REDIRECT

bool OffMeshLink::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

void OffMeshLink::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsGameObjectActive())
        UpdatePositions();
}

void OffMeshLink::MainThreadCleanup()
{
    // A disabled link made its connection at load without registering: nothing else removes it. A
    // link destroyed without being deactivated leaves the registry here too.
    RemoveFromManager();
    Super::MainThreadCleanup();
}

// Registers at most once. The connection is not made here: the flag leaves it to the next
// UpdateMovedPositions, even with automatic updates off.
void OffMeshLink::AddToManager()
{
    if (m_ManagerHandle != -1)
        return;
    GetNavMeshManager()->RegisterOffMeshLink(*this, m_ManagerHandle);
    m_NeedsUpdate = true;
}

void OffMeshLink::RemoveFromManager()
{
    RemoveConnection();
    if (m_ManagerHandle != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterOffMeshLink(m_ManagerHandle);
}

// Drops only the connection; the link stays registered.
void OffMeshLink::OnNavMeshCleanup()
{
    RemoveConnection();
}

void OffMeshLink::RemoveConnection()
{
    if (m_ConnectionRef == 0)
        return;
    NavMeshManager* manager = GetNavMeshManager();
    // A reference means something only in the mesh generation that issued it. After the mesh is
    // replaced, the same number could name something else, so it is just forgotten.
    if (manager && manager->GetMeshGeneration() == m_ConnectionGeneration)
        manager->RemoveOffMeshConnection(m_ConnectionRef);
    m_ConnectionRef = 0;
}

Transform* OffMeshLink::GetStartTransform() const
{
    return m_Start;
}

Transform* OffMeshLink::GetEndTransform() const
{
    return m_End;
}

void OffMeshLink::SetStartTransform(Transform* transform)
{
    if (PPtr<Transform>(transform) == m_Start)
        return;
    m_Start = transform;
    // With automatic updates off, a new transform does not by itself request a reconnect; the
    // connection keeps its old end until UpdatePositions runs.
    m_NeedsUpdate = m_AutoUpdatePositions;
}

void OffMeshLink::SetEndTransform(Transform* transform)
{
    if (PPtr<Transform>(transform) == m_End)
        return;
    m_End = transform;
    m_NeedsUpdate = m_AutoUpdatePositions;
}

// Expects RemoveConnection to have run first: the early returns leave m_ConnectionRef untouched,
// and a live reference would be overwritten and its connection never removed.
void OffMeshLink::AddConnection()
{
    Transform* end = m_End;
    Transform* start = m_Start;
    if (end == nullptr || start == nullptr)
        return;
    if (m_AreaIndex == kNotWalkableArea)
        return;
    const Vector3f startPosition = start->GetPosition();
    const Vector3f endPosition = end->GetPosition();
    NavMeshManager* manager = GetNavMeshManager();
    m_ConnectionRef = manager ? manager->AddOffMeshConnection(startPosition, endPosition, GetInstanceID(),
                                                              m_BiDirectional, (unsigned char)m_AreaIndex)
                              : 0;
    if (m_ConnectionRef == 0)
    {
        // Remembering the ends that failed keeps HasEndpointsMoved from asking for another attempt
        // on every call; the next one waits until an end moves or an update is requested.
        m_ConnectedStartPosition = startPosition;
        m_ConnectedEndPosition = endPosition;
        return;
    }
    m_ConnectionGeneration = manager->GetMeshGeneration();
    manager->SetOffMeshConnectionCostOverride(m_ConnectionRef, m_CostOverride);
    // A new connection knows nothing of earlier SetCostOverride and SetActivated calls, so both
    // stored values are applied again after each reconnect.
    manager->SetOffMeshConnectionActive(m_ConnectionRef, m_Activated);
    // Reads back the ends and radius the mesh holds, which become the baseline for measuring later
    // movement.
    manager->GetOffMeshConnection(m_ConnectionRef, m_ConnectedStartPosition, m_ConnectedEndPosition,
                                  m_ConnectedRadius);
}

// While the game object is inactive this returns before clearing m_NeedsUpdate, so a pending
// request survives until a later call.
void OffMeshLink::UpdatePositions()
{
    if (!IsGameObjectActive())
        return;
    RemoveConnection();
    AddConnection();
    m_NeedsUpdate = false;
}

void OffMeshLink::UpdateMovedPositions()
{
    if (m_NeedsUpdate || (m_AutoUpdatePositions && HasEndpointsMoved()))
        UpdatePositions();
}

bool OffMeshLink::HasEndpointsMoved() const
{
    Transform* start = m_Start;
    Transform* end = m_End;
    if (start == nullptr || end == nullptr)
        return false;
    // Compares squared lengths to avoid a square root. With a radius of 0.5 the limit is 0.25: an
    // end moved by 0.4 gives 0.16 and stays, one moved by 0.6 gives 0.36 and triggers a reconnect.
    const float limit = m_ConnectedRadius * m_ConnectedRadius;
    return SqrMagnitude(start->GetPosition() - m_ConnectedStartPosition) > limit ||
           SqrMagnitude(end->GetPosition() - m_ConnectedEndPosition) > limit;
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (cost == m_CostOverride)
        return;
    m_CostOverride = cost;
    if (m_ConnectionRef != 0)
        GetNavMeshManager()->SetOffMeshConnectionCostOverride(m_ConnectionRef, cost);
}

void OffMeshLink::SetActivated(bool activated)
{
    if (activated == m_Activated)
        return;
    m_Activated = activated;
    if (m_ConnectionRef != 0)
        GetNavMeshManager()->SetOffMeshConnectionActive(m_ConnectionRef, activated);
}

void OffMeshLink::SetArea(unsigned int area)
{
    if (area >= kAreaCount)
    {
        ErrorStringObject("Area index out of bounds", this);
        return;
    }
    if (area == m_AreaIndex)
        return;
    m_AreaIndex = area;
    // The area is handed over only when a connection is added, so a change needs a full reconnect.
    // Switching to kNotWalkableArea thus removes the connection and adds none.
    if (IsGameObjectActive())
        UpdatePositions();
}

void OffMeshLink::SetBiDirectional(bool value)
{
    m_BiDirectional = value;
}

bool OffMeshLink::GetOccupied() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager && manager->IsOffMeshConnectionOccupied(m_ConnectionRef);
}

// Records agents by their index in the list, so UpdateAgentLinkStates must get the same agents in
// the same order. Results are appended to whatever the output already holds.
void ExtractAgentLinkStates(const dynamic_array<NavMeshAgent*>& agents, dynamic_array<AgentLinkState>& out)
{
    NavMeshManager* manager = GetNavMeshManager();
    const dtNavMesh* mesh = manager ? manager->GetInternalNavMesh() : nullptr;
    if (!mesh)
        return;
    for (size_t i = 0; i < agents.size(); ++i)
    {
        const unsigned long long polygon = agents[i]->GetInternalAnimationPolyRef();
        unsigned int userId = 0;
        if (polygon == 0 || dtStatusFailed(mesh->getOffMeshConnectionUserId(polygon, &userId)) || userId == 0)
            continue;
        AgentLinkState state = {(int)i, userId};
        out.push_back(state);
    }
}

void UpdateAgentLinkStates(const dynamic_array<AgentLinkState>& states, dynamic_array<NavMeshAgent*>& agents)
{
    for (size_t i = 0; i < states.size(); ++i)
    {
        // The ID outlives the polygon reference, which changes when a link reconnects. The cast
        // undoes the unsigned storage: -20 is kept as 4294967276 and comes back as -20.
        OffMeshLink* link = dynamic_cast<OffMeshLink*>(Object::IDToPointer((int)states[i].linkInstanceID));
        // Agents whose link is gone or has no connection now keep the reference they had.
        if (link == nullptr || link->GetConnectionRef() == 0 || states[i].agentIndex >= (int)agents.size())
            continue;
        agents[(size_t)states[i].agentIndex]->SetInternalAnimationPolyRef(link->GetConnectionRef());
    }
}

void RegisterClass_OffMeshLink()
{
    RegisterInitializeClassCallback(OffMeshLink::GetClassIDStatic(), OffMeshLink::RegisterClass,
                                    OffMeshLink::InitializeClass, nullptr, OffMeshLink::CleanupClass);
}
