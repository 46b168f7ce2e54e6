/*
 * Ties a component to one agent in the crowd simulation. Settings are stored, clamped and pushed
 * to the crowd as one parameter block, after loading, from setters and on some transform changes.
 * In the other direction, UpdateTransformGetMessageMask copies the crowd's position, and a yaw
 * turned towards its velocity, back to the transform. m_AgentHandle is -1 while there is no crowd
 * agent; joining can fail and be tried again, so registration with the manager is separate from
 * crowd membership.
 */
#include "Runtime/NavMesh/NavMeshAgent.h"

#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"
#include "Runtime/NavMesh/NavMeshAreas.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

ORVEX_IMPLEMENT_OBJECT_CLASS(NavMeshAgent, "NavMeshAgent", false)

namespace
{
// As m_YawAngle it means unknown: the next UpdateRotation reads the yaw from the transform again.
const float kInfinity = std::numeric_limits<float>::infinity();
const float kMinimumDimension = 1e-5f;
const float kMaximumSpeed = 1e15f;
const int kAvoidancePresetCount = 5;

// max(value, floor) that gives floor for NaN as well.
float AtLeast(float value, float floor)
{
    return value > floor ? value : floor;
}

void AgentTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(static_cast<Orvex::Component*>(receiver))->OnTransformChanged(data.GetData<int>());
}
} // namespace

NavMeshAgent::NavMeshAgent(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_YawAngle(kInfinity)
    , m_AgentHandle(-1)
    , m_DeactivatedLinkInstanceID(0)
    , m_DeactivatedLinkRef(0)
    , m_ManagerHandle(-1)
{
    Reset();
}

NavMeshAgent::~NavMeshAgent() {}

void NavMeshAgent::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, AgentTransformChanged,
                                              kMessageParameterInt);
}

void NavMeshAgent::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    avoidancePriority = 50;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_UpdatePosition = true;
    m_UpdateRotation = true;
}

// Treats the pivot as the middle of the shape, using only the positive reach from it. Bounds
// centred on the pivot with extents (0.5, 1, 0.3) give radius 0.5, height 2 and base offset 1,
// which puts the feet at the bottom. Without bounds the sizes of Reset apply.
void NavMeshAgent::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() && CalculateLocalAABB(GetGameObject(), &bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        SetRadius(std::max(c.z + e.z, c.x + e.x));
        SetHeight(2.0f * (c.y + e.y));
        SetBaseOffset(c.y + e.y);
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
    SetBaseOffset(0.0f);
}

void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    ClampSettings();
}

inline void NavMeshAgent::ClampSettings()
{
    // FillAgentParams sends 99 minus this as an unsigned char, so a value above 99 would wrap
    // round.
    avoidancePriority = std::min(std::max(avoidancePriority, 0), 99);
    m_Speed = m_Speed < 0 ? 0.0f : std::min(m_Speed, kMaximumSpeed);
    m_StoppingDistance = AtLeast(m_StoppingDistance, 0.0f);
    m_Acceleration = AtLeast(m_Acceleration, 0.0f);
    m_AngularSpeed = AtLeast(m_AngularSpeed, 0.0f);
    m_Height = AtLeast(m_Height, kMinimumDimension);
    m_Radius = AtLeast(m_Radius, kMinimumDimension);
    // The type indexes the crowd's presets: out of range it would read past them.
    m_ObstacleAvoidanceType = std::min(std::max(m_ObstacleAvoidanceType, 0), kAvoidancePresetCount - 1);
}

void NavMeshAgent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded values may be out of range, so they are clamped before the crowd gets them.
    CheckConsistency();
    UpdateActiveAgentParameters();
}

// Field order is part of the stored binary form, shared by reading and writing. m_UpdatePosition
// and m_UpdateRotation are left out, so they are not saved with the component.
template <class TransferFunction> void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

void NavMeshAgent::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    if (transfer.BeginObjectTransfer(*this))
    {
        // Only the base class is visited, as none of the fields this class transfers is an object
        // reference. Adding one would mean visiting it here too.
        Behaviour::Transfer(transfer);
        transfer.EndObjectTransfer();
    }
}

#define ORVEX_NAVMESH_AGENT_REDIRECT(TransferType)                                                           \
    void NavMeshAgent::VirtualRedirectTransfer(TransferType& transfer)                                       \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_NAVMESH_AGENT_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_NAVMESH_AGENT_REDIRECT(StreamedBinaryRead<false>)
ORVEX_NAVMESH_AGENT_REDIRECT(ProxyTransfer)
ORVEX_NAVMESH_AGENT_REDIRECT(StreamedBinaryRead<true>)
ORVEX_NAVMESH_AGENT_REDIRECT(SafeBinaryRead)
#undef ORVEX_NAVMESH_AGENT_REDIRECT

Transform& NavMeshAgent::GetAgentTransform() const
{
    return *GetGameObject().QueryComponentTransform();
}

// The base offset is in local units, so rotation and scale act on it: offset 1 under a y scale of
// 2 puts the feet 2 below an upright pivot.
Vector3f NavMeshAgent::FeetPosition() const
{
    return GetAgentTransform().TransformPoint(Vector3f(0, -m_BaseOffset, 0));
}

dtCrowd* NavMeshAgent::GetCrowdSystem() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowdSystem() : nullptr;
}

const dtNavMesh* NavMeshAgent::GetInternalNavMesh() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetInternalNavMesh() : nullptr;
}

// Only for use while in the crowd: neither the crowd pointer nor a handle of -1 is checked here.
const dtCrowdAgent* NavMeshAgent::GetInternalAgent() const
{
    return GetCrowdSystem()->getAgent(m_AgentHandle);
}

const dtQueryFilter* NavMeshAgent::GetFilter() const
{
    return GetCrowdSystem()->getAgentFilter(m_AgentHandle);
}

unsigned long long NavMeshAgent::GetInternalAnimationPolyRef() const
{
    return InCrowdSystem() ? GetCrowdSystem()->getAgentAnimation(m_AgentHandle)->polyRef : 0;
}

void NavMeshAgent::SetInternalAnimationPolyRef(unsigned long long polygon)
{
    if (InCrowdSystem())
        GetCrowdSystem()->setAgentAnimationPolyRef(m_AgentHandle, polygon);
}

// The agent is round, so the wider of x and z counts, and mirrored scales are made positive. Scale
// (-2, 1, 0.5) gives 2 for the radius and 1 for the height. Without a game object both are 1.
std::pair<float, float> NavMeshAgent::CalculateDimensionScales() const
{
    const Vector3f scale = GetGameObjectPtr() ? GetAgentTransform().GetWorldScaleLossy() : Vector3f(1, 1, 1);
    return std::make_pair(std::max(std::fabs(scale.x), std::fabs(scale.z)), std::fabs(scale.y));
}

float NavMeshAgent::CalculateScaledRadius() const
{
    return CalculateDimensionScales().first * m_Radius;
}

float NavMeshAgent::CalculateScaledHeight() const
{
    return CalculateDimensionScales().second * m_Height;
}

void NavMeshAgent::FillAgentParams(dtCrowdAgentParams& params) const
{
    const std::pair<float, float> scales = CalculateDimensionScales();
    // ClampSettings floors the unscaled sizes, but a zero scale would still bring them to 0, hence
    // this second floor.
    params.radius = AtLeast(m_Radius * scales.first, kMinimumDimension);
    params.height = AtLeast(m_Height * scales.second, kMinimumDimension);
    params.maxAcceleration = m_Acceleration;
    params.maxSpeed = m_Speed;
    params.stoppingDistance = m_StoppingDistance;
    params.areaMask = m_WalkableMask;
    params.priority = (unsigned char)(99 - avoidancePriority);
    // Type 0 leaves the avoidance bit off; with all three switches on, the other bits add up to 2
    // + 4 + 8 = 14.
    params.updateFlags = (unsigned char)((m_ObstacleAvoidanceType != 0 ? DT_CROWD_OBSTACLE_AVOIDANCE : 0) |
                                         (m_AutoTraverseOffMeshLink ? 2 : 0) | (m_AutoBraking ? 4 : 0) |
                                         (m_AutoRepath ? 8 : 0));
    params.obstacleAvoidanceType = (unsigned char)(m_ObstacleAvoidanceType & 0xFF);
}

// Outside the crowd no change is lost: AddToCrowdSystem fills the parameters afresh from the
// members.
void NavMeshAgent::UpdateActiveAgentParameters()
{
    if (!InCrowdSystem())
        return;
    dtCrowdAgentParams params;
    FillAgentParams(params);
    GetCrowdSystem()->updateAgentParameters(m_AgentHandle, &params);
}

// The registration stays even if joining the crowd fails, which leaves OnNavMeshAdded to try
// again.
void NavMeshAgent::AddToManager()
{
    GetNavMeshManager()->RegisterAgent(*this, m_ManagerHandle);
    AddToCrowdSystem();
}

// An object destroyed without being deactivated first would stay in the manager's registry, which
// reads it again at the manager's clean-up.
void NavMeshAgent::MainThreadCleanup()
{
    if (m_ManagerHandle != -1)
        RemoveFromManager();
    Super::MainThreadCleanup();
}

void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowdSystem();
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnregisterAgent(m_ManagerHandle);
}

void NavMeshAgent::AddToCrowdSystem()
{
    if (!IsWorldPlaying())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager || !manager->GetInternalNavMesh() || !manager->GetCrowdSystem())
    {
        WarningString("Failed to create agent because there is no valid NavMesh");
        return;
    }
    const Vector3f feet = FeetPosition();
    dtCrowdAgentParams params;
    FillAgentParams(params);
    dtCrowd* crowd = manager->GetCrowdSystem();
    if (!crowd->addAgent(m_AgentHandle, &feet.x, &params))
    {
        // Later calls must see the agent as absent, not use a slot it does not own.
        m_AgentHandle = -1;
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh", this);
        return;
    }
    // Turning starts from the transform's present facing, not from a yaw left over from an earlier
    // stay in the crowd.
    m_YawAngle = kInfinity;
    float costs[NavMeshAreas::kAreaCount];
    for (int i = 0; i < NavMeshAreas::kAreaCount; ++i)
        costs[i] = GetNavMeshAreaCost(i);
    crowd->initializeAgentFilter(m_AgentHandle, costs, NavMeshAreas::kAreaCount);
}

void NavMeshAgent::RemoveFromCrowdSystem()
{
    if (!InCrowdSystem())
        return;
    if (dtCrowd* crowd = GetCrowdSystem())
        crowd->removeAgent(m_AgentHandle);
    // Cleared even when the crowd is already gone, so a stale handle is not used on a new one.
    m_AgentHandle = -1;
}

void NavMeshAgent::OnNavMeshAdded()
{
    if (!InCrowdSystem())
        AddToCrowdSystem();
}

void NavMeshAgent::OnTransformChanged(int mask)
{
    if (!InCrowdSystem())
        return;
    // A move made from outside becomes the crowd's new feet position; otherwise the next update
    // would put the transform back.
    if (m_UpdatePosition && (mask & 1))
    {
        const Vector3f feet = FeetPosition();
        GetCrowdSystem()->updateAgentPosition(m_AgentHandle, &feet.x);
    }
    if (m_UpdateRotation && (mask & 2))
        m_YawAngle = kInfinity;
    // Radius and height sent to the crowd depend on the world scale, so this bit sends them again.
    if (mask & 8)
    {
        CheckConsistency();
        UpdateActiveAgentParameters();
    }
}

// Returns the change bits to the caller, since the writes here are made without notification: 1
// for position, 2 for rotation, 3 for both. Outside the crowd it returns 0 and leaves out unset.
int NavMeshAgent::UpdateTransformGetMessageMask(float deltaTime, Transform** out)
{
    if (!InCrowdSystem())
        return 0;
    Transform& transform = GetAgentTransform();
    int mask = 0;
    if (m_UpdatePosition)
    {
        const float* npos = GetInternalAgent()->npos;
        // npos is where the feet stand, so the pivot is placed with the base offset undone, the
        // reverse of FeetPosition.
        transform.SetPositionWithoutNotification(
            transform.TransformPointWithLocalOffset(Vector3f(npos[0], npos[1], npos[2]), Vector3f(0, -m_BaseOffset, 0)));
        mask |= 1;
    }
    if (m_UpdateRotation)
    {
        UpdateRotation(transform, deltaTime);
        mask |= 2;
    }
    *out = &transform;
    return mask;
}

void NavMeshAgent::UpdateRotation(Transform& transform, float deltaTime)
{
    if (m_YawAngle >= kInfinity)
        m_YawAngle = QuaternionToEuler(transform.GetRotation()).y;
    const float* velocity = GetInternalAgent()->vel;
    const float vx = velocity[0], vz = velocity[2];
    const float speedSquared = vx * vx + vz * vz;
    // Below about 0.03 units per second the direction says little, so the agent keeps its yaw.
    if (speedSquared > 0.001f)
    {
        const float kTwoPi = 6.2831855f, kPi = 3.1415927f;
        float d = std::atan2(vx, vz) - m_YawAngle;
        // Wraps the difference to between -pi and pi, for the shorter way round: from yaw 3 to -3
        // the raw -6 becomes 0.283, a small step forward.
        d = d - kTwoPi * std::floor(d / kTwoPi);
        if (d > kPi)
            d -= kTwoPi;
        const float size = std::fabs(d);
        // The turn slows as it closes in and cannot overshoot, being capped at size. At 120
        // degrees per second, speed 3.5 and 0.02 s, a gap of 2 turns 2.094 * 0.02 = 0.042, and a
        // gap of 0.1 turns 4.5 * 0.1 * 0.02 = 0.009.
        const float step = std::min(
            std::min(m_AngularSpeed / 360.0f * 2.0f * kPi, (std::sqrt(speedSquared) + 1.0f) * size) * deltaTime, size);
        m_YawAngle += d >= 0 ? step : -step;
    }
    // Built from the yaw alone, so pitch and roll set elsewhere are dropped.
    transform.SetRotationWithoutNotification(
        Quaternionf(0.0f, std::sin(m_YawAngle * 0.5f), 0.0f, std::cos(m_YawAngle * 0.5f)));
}

// The value is stored raw, clamped in place, then sent with all the other parameters:
// SetAvoidancePriority(150) leaves 99 in the member and sends 0.
template <class T> void NavMeshAgent::SetAndPush(T& member, T value)
{
    member = value;
    // CheckConsistency, spelt out so that its clamps inline into every setter a script calls: the
    // class is final, so no override can differ from these two calls.
    Super::CheckConsistency();
    ClampSettings();
    UpdateActiveAgentParameters();
}

void NavMeshAgent::SetRadius(float v) { SetAndPush(m_Radius, v); }
void NavMeshAgent::SetHeight(float v) { SetAndPush(m_Height, v); }
void NavMeshAgent::SetSpeed(float v) { SetAndPush(m_Speed, v); }
void NavMeshAgent::SetAngularSpeed(float v) { SetAndPush(m_AngularSpeed, v); }
void NavMeshAgent::SetAcceleration(float v) { SetAndPush(m_Acceleration, v); }
void NavMeshAgent::SetStoppingDistance(float v) { SetAndPush(m_StoppingDistance, v); }
void NavMeshAgent::SetAvoidancePriority(int v) { SetAndPush(avoidancePriority, v); }
void NavMeshAgent::SetAreaMask(unsigned int v) { SetAndPush(m_WalkableMask, v); }
void NavMeshAgent::SetObstacleAvoidanceType(int v) { SetAndPush(m_ObstacleAvoidanceType, v); }
void NavMeshAgent::SetAutoTraverseOffMeshLink(bool v) { SetAndPush(m_AutoTraverseOffMeshLink, v); }
void NavMeshAgent::SetAutoBraking(bool v) { SetAndPush(m_AutoBraking, v); }
void NavMeshAgent::SetAutoRepath(bool v) { SetAndPush(m_AutoRepath, v); }

// The offset is not among the crowd's parameters, so the transform is moved at once to keep the
// feet on npos. With position updates off it is only stored.
void NavMeshAgent::SetBaseOffset(float v)
{
    m_BaseOffset = v;
    if (InCrowdSystem() && m_UpdatePosition)
    {
        const float* npos = GetInternalAgent()->npos;
        GetAgentTransform().SetPositionWithLocalOffset(Vector3f(npos[0], npos[1], npos[2]),
                                                       Vector3f(0, -m_BaseOffset, 0));
    }
}

void NavMeshAgent::SetUpdateRotation(bool v)
{
    if (m_UpdateRotation == v)
        return;
    m_UpdateRotation = v;
    // The transform may have been turned by others meanwhile, so the yaw is read afresh. The early
    // return above keeps a repeated true from discarding the tracked yaw.
    if (v)
        m_YawAngle = kInfinity;
}


// InitializeClass goes in as a callback; it is what installs the transform message handler.
void RegisterClass_NavMeshAgent()
{
    RegisterInitializeClassCallback(NavMeshAgent::GetClassIDStatic(), NavMeshAgent::RegisterClass,
                                    NavMeshAgent::InitializeClass, nullptr, NavMeshAgent::CleanupClass);
}
