// The agent's script operations on its crowd record: destinations and paths, moves and warps,
// questions about the mesh around it, its area costs and the off-mesh links it crosses.
#include "Runtime/NavMesh/NavMeshAgent.h"

#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Stands for "no distance" and "no destination" off the crowd. A script test such as "remaining
// distance below 0.5" then stays false instead of looking like an arrival.
const float kAgentInfinity = std::numeric_limits<float>::infinity();
// Area indices are unsigned, so one comparison with this limit also rejects negatives: -1 arrives
// as 4294967295.
const unsigned int kAgentAreaCount = 32;

// Copies three consecutive floats, the way Detour stores a point, so the result does not change
// when the crowd's record does.
Vector3f AgentVector(const float* v)
{
    return Vector3f(v[0], v[1], v[2]);
}

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Zeroes every field, so that nothing from an earlier call survives a failed lookup.
void ClearLinkData(OffMeshLinkData* data)
{
    *data = OffMeshLinkData{0, 0, 0, 0, Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
}

// Validity is tested first, so the partial flag only counts for a corridor that is valid.
int CorridorStatus(const dtPathCorridor& corridor)
{
    if (!corridor.isPathValid())
        return kPathInvalid;
    return corridor.isPathPartial() ? kPathPartial : kPathComplete;
}
} // namespace

// Gate for the operations that report misuse. When it returns false the caller must leave before
// it touches the crowd or the agent record.
bool NavMeshAgent::CheckPlaced(const char* operation) const
{
    if (InCrowdSystem())
        return true;
    ErrorString(std::string("\"") + operation +
                "\" can only be called on an active agent that has been placed on a NavMesh.");
    return false;
}

bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    if (!CheckPlaced("SetDestination"))
        return false;
    // Passing &target.x hands over x, y and z as a float array, which relies on the three members
    // lying next to each other. The same holds for the other crowd calls here.
    return GetCrowdSystem()->requestMoveTarget(m_AgentHandle, &target.x);
}

float NavMeshAgent::GetRemainingDistance() const
{
    if (!CheckPlaced("GetRemainingDistance"))
        return kAgentInfinity;
    return GetCrowdSystem()->CalculateRemainingPath(m_AgentHandle);
}

int NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath* path)
{
    if (!CheckPlaced("CalculatePolygonPath"))
        return 0;
    // NaN and infinite coordinates are turned away before the mesh is queried. The caller's path
    // object is left as it was, so the 0 returned is the only sign of failure.
    if (!IsFiniteVector(target))
        return 0;
    // The path starts at the corridor's position, not at the transform, which can be elsewhere
    // when m_UpdatePosition is off.
    return GetNavMeshManager()->CalculatePolygonPath(path, AgentVector(GetInternalAgent()->corridor.getPos()), target,
                                                     *GetFilter());
}

bool NavMeshAgent::SetPath(const NavMeshPath* path)
{
    if (!CheckPlaced("SetPath"))
        return false;
    dtCrowd& crowd = *GetCrowdSystem();
    // An invalid or empty path clears the agent's current one and counts as failure. The count
    // test also protects the last-polygon lookup below, whose index would be -1 for an empty path.
    if (path->GetStatus() == kPathInvalid || path->GetPolygonCount() == 0)
    {
        crowd.resetAgentPath(m_AgentHandle);
        return false;
    }
    crowd.setAgentPath(m_AgentHandle, &path->GetSourcePosition().x, &path->GetTargetPosition().x,
                       path->GetPolygonPath(), path->GetPolygonCount(), path->GetStatus() == kPathPartial);
    // Success is judged by the outcome: the corridor must end on the same polygon as the given
    // path. If it ends elsewhere the caller gets false, but the previous path is not restored.
    return GetInternalAgent()->corridor.getLastPoly() == path->GetPolygonPath()[path->GetPolygonCount() - 1];
}

void NavMeshAgent::ResetPath()
{
    if (CheckPlaced("ResetPath"))
        GetCrowdSystem()->resetAgentPath(m_AgentHandle);
}

bool NavMeshAgent::DistanceToEdge(NavMeshHit* hit) const
{
    if (!CheckPlaced("DistanceToEdge"))
        return false;
    return GetNavMeshManager()->DistanceToEdge(hit, AgentVector(GetInternalAgent()->corridor.getPos()), *GetFilter());
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit* hit) const
{
    if (!CheckPlaced("Raycast"))
        return false;
    return GetNavMeshManager()->Raycast(hit, AgentVector(GetInternalAgent()->corridor.getPos()), target, *GetFilter());
}

// Follows the agent's upcoming corners with one raycast per segment until maxDistance is used up
// or a ray is blocked. True means blocked, false means the way was clear. With maxDistance 5 and
// segments of 3 and 4, the first ray covers 3, leaving 2, so the second stops at 2/4 of its
// segment and the distance reported is 5.
bool NavMeshAgent::SamplePathPosition(int areaMask, float maxDistance, NavMeshHit* hit) const
{
    if (!CheckPlaced("SamplePathPosition"))
        return false;
    const dtCrowdAgent& agent = *GetInternalAgent();
    // With nowhere to go the answer is the agent's own spot and no hit. Turning away maxDistance 0
    // here also keeps the loop from starting with nothing left, where a zero-length segment would
    // divide zero by zero.
    if (agent.ncorners == 0 || maxDistance <= 0.0f)
    {
        hit->position = AgentVector(agent.npos);
        hit->normal = Vector3f(0, 0, 0);
        hit->distance = 0.0f;
        hit->mask = GetCurrentPolygonMask();
        hit->hit = 0;
        return false;
    }
    // Narrows a copy, so the filter the crowd uses for this agent stays as it is. The AND can only
    // take areas away: agent flags 7 with areaMask 13 leave 5, and an area closed to the agent
    // stays closed.
    dtQueryFilter filter = *GetFilter();
    filter.setIncludeFlags(filter.getIncludeFlags() & (unsigned int)areaMask);
    Vector3f previous = AgentVector(agent.corridor.getPos());
    const dtPolyRef first = agent.corridor.getFirstPoly();
    const unsigned int firstFlags = first ? GetInternalNavMesh()->getPolyFlags(first) : 0;
    // If the polygon underfoot is excluded, the walk is blocked at distance zero. A corridor
    // without a first polygon ends here too, because its flags are 0.
    if ((firstFlags & filter.getIncludeFlags()) == 0)
    {
        hit->position = previous;
        hit->normal = Vector3f(0, 0, 0);
        hit->distance = 0.0f;
        hit->mask = GetCurrentPolygonMask();
        hit->hit = 1;
        return true;
    }
    NavMeshManager& manager = *GetNavMeshManager();
    float walked = 0.0f;
    for (int i = 0; i < agent.ncorners; ++i)
    {
        const Vector3f corner = AgentVector(&agent.cornerVerts[i * 3]);
        const float segment = Magnitude(corner - previous);
        const float left = maxDistance - walked;
        // A segment that ends exactly at the limit already counts as the last one. The ratio is
        // then 1 and the ray ends on the corner itself.
        const bool last = segment >= left;
        const Vector3f end = last ? previous + (corner - previous) * (left / segment) : corner;
        if (manager.Raycast(hit, previous, end, filter))
        {
            // The ray measures from its own start, so the segments already passed are added:
            // blocked 1.5 into the third segment after 3 and 4 gives 8.5.
            hit->distance += walked;
            return true;
        }
        if (last)
        {
            // Replaces the length of the last ray with that of the whole walk. The other fields
            // stay as that ray filled them.
            hit->distance = maxDistance;
            return false;
        }
        previous = end;
        walked += segment;
    }
    // The corners ran out before the distance did. The crowd keeps only the next few corners, so
    // this can be shorter than the full path.
    hit->distance = walked;
    return false;
}

void NavMeshAgent::Move(const Vector3f& offset)
{
    if (!CheckPlaced("Move"))
        return;
    // The offset is applied to the simulated position, not to the transform, so moves add up
    // correctly even when the transform does not follow.
    const Vector3f target = AgentVector(GetInternalAgent()->npos) + offset;
    GetCrowdSystem()->moveAgent(m_AgentHandle, &target.x);
    // Reads npos again instead of using target, because the crowd may keep the agent on the mesh
    // and short of the point asked for.
    if (m_UpdatePosition)
        GetAgentTransform().SetPositionWithLocalOffset(AgentVector(GetInternalAgent()->npos), Vector3f(0, -m_BaseOffset, 0));
}

void NavMeshAgent::Stop()
{
    if (CheckPlaced("Stop"))
        GetCrowdSystem()->stopExplicit(m_AgentHandle, true);
}

void NavMeshAgent::Resume()
{
    if (CheckPlaced("Resume"))
        GetCrowdSystem()->stopExplicit(m_AgentHandle, false);
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (CheckPlaced("CompleteOffMeshLink"))
        GetCrowdSystem()->completeOffMeshLink(m_AgentHandle, true);
}

void NavMeshAgent::SetAreaCost(unsigned int area, float cost)
{
    // Costs set here live in the agent's crowd filter and have no member in the component, so off
    // the crowd there is nowhere to keep them.
    if (!CheckPlaced("SetAreaCost"))
        return;
    if (area >= kAgentAreaCount)
    {
        ErrorString("Area index out of bounds");
        return;
    }
    GetCrowdSystem()->updateAgentFilterCost(m_AgentHandle, (int)area, cost);
}

float NavMeshAgent::GetAreaCost(unsigned int area) const
{
    if (!CheckPlaced("GetAreaCost"))
        return 0.0f;
    if (area >= kAgentAreaCount)
    {
        ErrorString("Area index out of bounds");
        return 0.0f;
    }
    return GetFilter()->getAreaCost((int)area);
}

Vector3f NavMeshAgent::GetDestination() const
{
    if (!InCrowdSystem())
        return Vector3f(kAgentInfinity, kAgentInfinity, kAgentInfinity);
    Vector3f target;
    GetCrowdSystem()->getMoveTarget(m_AgentHandle, &target.x);
    return target;
}

Vector3f NavMeshAgent::GetPosition() const
{
    Transform& transform = GetAgentTransform();
    if (!InCrowdSystem())
        return transform.GetPosition();
    // Goes from the simulated feet back to the transform's origin. With a base offset of 1 and no
    // rotation or scale, feet at height 2 give a position at height 3.
    return transform.TransformPointWithLocalOffset(AgentVector(GetInternalAgent()->npos), Vector3f(0, -m_BaseOffset, 0));
}

void NavMeshAgent::SetPosition(const Vector3f& position)
{
    if (!InCrowdSystem())
        return;
    Transform& transform = GetAgentTransform();
    // The reverse of GetPosition, hence the opposite sign: a requested origin at height 3 with a
    // base offset of 1 puts the feet at height 2, which is the point the crowd needs.
    const Vector3f feet = transform.TransformPointWithLocalOffset(position, Vector3f(0, m_BaseOffset, 0));
    GetCrowdSystem()->moveAgent(m_AgentHandle, &feet.x);
    if (m_UpdatePosition)
        transform.SetPositionWithLocalOffset(AgentVector(GetInternalAgent()->npos), Vector3f(0, -m_BaseOffset, 0));
}

Vector3f NavMeshAgent::GetVelocity() const
{
    return InCrowdSystem() ? AgentVector(GetInternalAgent()->mvel) : Vector3f(0, 0, 0);
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (InCrowdSystem())
        GetCrowdSystem()->updateAgentVelocity(m_AgentHandle, &velocity.x);
}

Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    // In Detour's crowd, nvel is the wanted velocity after obstacle avoidance has adjusted it, so
    // it can differ from the straight line to the next corner.
    return InCrowdSystem() ? AgentVector(GetInternalAgent()->nvel) : Vector3f(0, 0, 0);
}

Vector3f NavMeshAgent::GetNextCorner() const
{
    if (!InCrowdSystem())
        return GetAgentTransform().GetPosition();
    Vector3f corner;
    GetCrowdSystem()->getSteerTarget(&corner.x, GetInternalAgent());
    return corner;
}

Vector3f NavMeshAgent::GetGroundPosition() const
{
    return InCrowdSystem() ? AgentVector(GetInternalAgent()->npos) : FeetPosition();
}

Vector3f NavMeshAgent::GetEndPositionOfCurrentPath() const
{
    // Outside the crowd there is no corridor to read: the transform stands for it.
    if (!InCrowdSystem())
        return GetAgentTransform().GetPosition();
    return AgentVector(GetInternalAgent()->corridor.getTarget());
}

int NavMeshAgent::GetPathStatus() const
{
    return InCrowdSystem() ? CorridorStatus(GetInternalAgent()->corridor) : kPathInvalid;
}

bool NavMeshAgent::PathPending() const
{
    return InCrowdSystem() && (GetInternalAgent()->flags & DT_CROWDAGENT_MOVE_TARGET) != 0;
}

bool NavMeshAgent::HasPath() const
{
    return InCrowdSystem() && GetCrowdSystem()->hasPath(m_AgentHandle);
}

bool NavMeshAgent::IsPathStale() const
{
    return InCrowdSystem() && GetInternalAgent()->corridor.isPathStale();
}

bool NavMeshAgent::IsPathValid() const
{
    return InCrowdSystem() && GetInternalAgent()->corridor.isPathValid();
}

bool NavMeshAgent::IsPathPartial() const
{
    return InCrowdSystem() && GetInternalAgent()->corridor.isPathPartial();
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    return InCrowdSystem() && GetInternalAgent()->state == DT_CROWDAGENT_STATE_OFFMESH;
}

void NavMeshAgent::CopyPath(NavMeshPath* path) const
{
    if (!InCrowdSystem())
    {
        // Leaves a path that SetPath refuses: handing it back resets the agent's path and returns
        // false.
        path->SetPolygonCount(0);
        path->SetStatus(kPathInvalid);
        return;
    }
    const dtPathCorridor& corridor = GetInternalAgent()->corridor;
    const int count = corridor.getPathCount();
    // Room must exist before the copy, since memcpy writes straight into the path's buffer.
    path->ReservePolygons(count);
    path->SetPolygonCount(count);
    // An empty corridor skips the copy because memcpy must not be given a null pointer, even for
    // zero bytes.
    if (count > 0)
        std::memcpy(path->GetPolygonPath(), corridor.getPath(), sizeof(dtPolyRef) * (size_t)count);
    path->SetTargetPosition(AgentVector(corridor.getTarget()));
    path->SetSourcePosition(AgentVector(corridor.getPos()));
    path->SetStatus((NavMeshPathStatus)CorridorStatus(corridor));
}

// Takes the agent out of the crowd and adds it again instead of moving it along the mesh, so it
// can land on a part with no connection to the old one. The transform has to be set before
// AddToCrowdSystem, so that the agent is placed from the new position.
bool NavMeshAgent::Warp(const Vector3f& position)
{
    if (InCrowdSystem())
        GetCrowdSystem()->removeAgent(m_AgentHandle);
    GetAgentTransform().SetPosition(position);
    AddToCrowdSystem();
    return InCrowdSystem();
}

unsigned int NavMeshAgent::GetCurrentPolygonMask() const
{
    if (!InCrowdSystem())
        return 0;
    const dtCrowdAgent& agent = *GetInternalAgent();
    // While a link is being crossed, the polygon comes from the animation record, otherwise it is
    // the corridor's first. A ref of 0 gives an empty mask.
    const dtPolyRef polygon =
        agent.state == DT_CROWDAGENT_STATE_OFFMESH ? GetInternalAnimationPolyRef() : agent.corridor.getFirstPoly();
    return polygon ? GetInternalNavMesh()->getPolyFlags(polygon) : 0;
}

// Switches the link the agent is on, through its OffMeshLink object if there is one and otherwise
// through the mesh connection. Switching off records the link, and switching on acts on that
// record rather than on the link now being crossed.
void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    if (!IsOnOffMeshLink())
        return;
    if (!activated)
    {
        m_DeactivatedLinkRef = GetInternalAnimationPolyRef();
        unsigned int userId = 0;
        if (dtStatusSucceed(GetInternalNavMesh()->getOffMeshConnectionUserId(m_DeactivatedLinkRef, &userId)))
            m_DeactivatedLinkInstanceID = (int)userId;
    }
    Object* named = m_DeactivatedLinkInstanceID != 0 ? static_cast<Object*>(PPtr<Object>(m_DeactivatedLinkInstanceID))
                                                     : nullptr;
    // A null pointer or an object of another type both give null here, which sends the call to the
    // branch that works by polygon ref.
    OffMeshLink* link = dynamic_cast<OffMeshLink*>(named);
    if (link)
        link->SetActivated(activated);
    else
        GetNavMeshManager()->SetOffMeshConnectionActive(m_DeactivatedLinkRef, activated);
    if (activated)
    {
        m_DeactivatedLinkRef = 0;
        m_DeactivatedLinkInstanceID = 0;
    }
}

// Fills everything but the two positions. On failure it leaves the record untouched, so callers
// clear it first. A false result for an ordinary polygon is normal, and GetNextOffMeshLinkData
// uses it to skip along the path.
bool NavMeshAgent::SetOffMeshLinkDataFlags(OffMeshLinkData* data, unsigned long long ref)
{
    NavMeshManager* manager = GetNavMeshManager();
    const dtNavMesh* mesh = manager ? manager->GetInternalNavMesh() : nullptr;
    const dtOffMeshConnection* connection = mesh ? mesh->getOffMeshConnection(ref) : nullptr;
    if (!connection)
        return false;
    data->m_Valid = 1;
    // Any nonzero flags count as active, so 1 and 8 both become 1.
    data->m_Activated = connection->flags != 0 ? 1 : 0;
    data->m_LinkType = connection->linkType;
    data->m_InstanceID = (int)connection->userId;
    return true;
}

bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData* data) const
{
    ClearLinkData(data);
    if (!IsOnOffMeshLink() || !SetOffMeshLinkDataFlags(data, GetInternalAnimationPolyRef()))
        return false;
    // Fetched only once the agent is known to be on a link, because the animation record is
    // dereferenced without a test.
    const dtCrowdAnimationRecord& record = *GetCrowdSystem()->getAgentAnimation(m_AgentHandle);
    data->m_StartPos = AgentVector(record.startPos);
    data->m_EndPos = AgentVector(record.endPos);
    return true;
}

// Looks along the corridor for the first polygon that is an off-mesh connection and stops there,
// whether or not its end points can be read.
bool NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData* data) const
{
    ClearLinkData(data);
    if (!InCrowdSystem() || !GetInternalAgent()->corridor.isPathValid())
        return false;
    const dtPathCorridor& corridor = GetInternalAgent()->corridor;
    const dtNavMesh& mesh = *GetInternalNavMesh();
    const dtPolyRef* path = corridor.getPath();
    // The corridor's first polygon is where the agent stands, never its next link.
    for (int i = 1; i < corridor.getPathCount(); ++i)
    {
        if (!SetOffMeshLinkDataFlags(data, path[i]))
            continue;
        // The polygon before the link tells Detour from which side it is entered, so start and end
        // come back in the direction of travel.
        if (dtStatusSucceed(mesh.getOffMeshConnectionEndPoints(path[i - 1], path[i], &data->m_StartPos.x,
                                                               &data->m_EndPos.x)))
            return true;
        // The flags were already filled in, so they are wiped again. Otherwise a failed call would
        // leave a record marked valid with no usable positions.
        ClearLinkData(data);
        return false;
    }
    return false;
}
