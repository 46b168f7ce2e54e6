#include "Runtime/NavMesh/NavMeshObstacle.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "Runtime/NavMesh/NavMeshCarveData.h"
#include "Runtime/NavMesh/HullAvoidance.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_OBJECT_CLASS(NavMeshObstacle, "NavMeshObstacle", false)

Vector3f NavMeshObstacle::s_DefaultCylinderExtents(0.5f, 1.0f, 0.5f);
Vector3f NavMeshObstacle::s_DefaultBoxExtents(0.5f, 0.5f, 0.5f);

namespace
{
const float kMinimumSize = 1e-5f;
const unsigned int kPositionDirty = 1;
const unsigned int kRotationDirty = 2;
const unsigned int kScaleDirty = 4;
const unsigned int kSettingsDirty = 8;
// The velocity-change message bit.
const int kSupportsVelocityChange = 32;

// max(value, floor) that gives floor for NaN as well.
float NotBelow(float value, float floor)
{
    return value > floor ? value : floor;
}

// Rounded to millimetres.
float Millimetres(float v)
{
    return std::floor(v / 0.001f + 0.5f) * 0.001f;
}

void ObstacleTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(static_cast<Orvex::Component*>(receiver))->OnTransformChanged(data.GetData<int>());
}

void ObstacleVelocityChanged(void* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(static_cast<Orvex::Component*>(receiver))
        ->OnVelocityChanged(data.GetData<Vector3f*>());
}
} // namespace

NavMeshObstacle::NavMeshObstacle(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_ManagerHandle(-1)
    , m_Velocity(0, 0, 0)
    , m_SnapshotPosition(0, 0, 0)
    , m_SnapshotRotation(Quaternionf::identity())
    , m_SnapshotScale(1, 1, 1)
    , m_SnapshotSizeSqr(0)
    , m_DirtyFlags(kSettingsDirty)
    , m_Moving(0)
    , m_StationaryTime(0)
    , m_Version(0)
{
    Reset();
}

NavMeshObstacle::~NavMeshObstacle() {}

void NavMeshObstacle::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, ObstacleTransformChanged,
                                              kMessageParameterInt);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidVelocityChange, ObstacleVelocityChanged,
                                              kMessageParameterVector3);
}

void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_Shape = kObstacleShapeBox;
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_Center = Vector3f(0, 0, 0);
    m_Carve = false;
    m_CarveOnlyStationary = true;
    m_MoveThreshold = 0.1f;
    m_TimeToStationary = 0.5f;
}

void NavMeshObstacle::SmartReset()
{
    Super::SmartReset();
    FitExtents();
}

void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Shape != kObstacleShapeBox)
        m_Shape = kObstacleShapeCapsule;
    m_Extents = Vector3f(NotBelow(m_Extents.x, kMinimumSize), NotBelow(m_Extents.y, kMinimumSize),
                         NotBelow(m_Extents.z, kMinimumSize));
    m_MoveThreshold = NotBelow(m_MoveThreshold, 0.0f);
    m_TimeToStationary = NotBelow(m_TimeToStationary, 0.0f);
}

int NavMeshObstacle::CalculateSupportedMessages()
{
    return kSupportsVelocityChange;
}

template <class TransferFunction> void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
    if (transfer.IsOldVersion(1))
    {
        float radius = 0.5f;
        float height = 2.0f;
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(height, "m_Height");
        m_Extents = Vector3f(radius, height * 0.5f, radius);
        m_Center.y = height * 0.5f;
        m_Shape = kObstacleShapeCapsule;
        m_CarveOnlyStationary = false;
    }
    else if (transfer.IsOldVersion(2))
    {
        Vector3f size(0, 0, 0);
        transfer.Transfer(size, "m_Size");
        if (m_Shape == kObstacleShapeBox)
            m_Extents = size * 0.5f;
        else if (m_Shape == kObstacleShapeCapsule)
        {
            m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
            m_Center.y = size.y * 0.5f;
        }
        m_CarveOnlyStationary = false;
    }
}

void NavMeshObstacle::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    if (transfer.BeginObjectTransfer(*this))
    {
        Behaviour::Transfer(transfer);
        transfer.EndObjectTransfer();
    }
}

#define ORVEX_NAVMESH_OBSTACLE_REDIRECT(TransferType)                                                        \
    void NavMeshObstacle::VirtualRedirectTransfer(TransferType& transfer)                                    \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_NAVMESH_OBSTACLE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_NAVMESH_OBSTACLE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_NAVMESH_OBSTACLE_REDIRECT(ProxyTransfer)
ORVEX_NAVMESH_OBSTACLE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_NAVMESH_OBSTACLE_REDIRECT(SafeBinaryRead)
#undef ORVEX_NAVMESH_OBSTACLE_REDIRECT

void NavMeshObstacle::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_DirtyFlags |= kSettingsDirty;
}

void NavMeshObstacle::AddToManager()
{
    GetNavMeshManager()->RegisterObstacle(*this, m_ManagerHandle);
    m_DirtyFlags |= kSettingsDirty;
}

// An object destroyed without being deactivated first would stay in the manager's registry, which
// reads it again at the manager's clean-up.
void NavMeshObstacle::MainThreadCleanup()
{
    if (m_ManagerHandle != -1)
        RemoveFromManager();
    Super::MainThreadCleanup();
}

void NavMeshObstacle::RemoveFromManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UnregisterObstacle(m_ManagerHandle);
}

void NavMeshObstacle::OnTransformChanged(int mask)
{
    if (mask & kChangedPosition)
        m_DirtyFlags |= kPositionDirty;
    if (mask & kChangedRotation)
        m_DirtyFlags |= kRotationDirty;
    if (mask & kChangedScale)
        m_DirtyFlags |= kScaleDirty;
}

void NavMeshObstacle::OnVelocityChanged(const Vector3f* velocity)
{
    if (velocity)
        m_Velocity = *velocity;
}

void NavMeshObstacle::SetShape(int shape)
{
    if (shape == m_Shape)
        return;
    m_Shape = shape;
    FitExtents();
    m_DirtyFlags |= kSettingsDirty;
}

void NavMeshObstacle::SetCenter(const Vector3f& center)
{
    m_Center = center;
    m_DirtyFlags |= kSettingsDirty;
}

void NavMeshObstacle::SetExtents(const Vector3f& extents)
{
    m_Extents = extents;
    m_DirtyFlags |= kSettingsDirty;
}

void NavMeshObstacle::SetRadius(float radius)
{
    m_Extents.x = m_Extents.z = NotBelow(radius, kMinimumSize);
    m_DirtyFlags |= kSettingsDirty;
}

void NavMeshObstacle::SetHeight(float height)
{
    m_Extents.y = height > kMinimumSize ? height * 0.5f : kMinimumSize * 0.5f;
    m_DirtyFlags |= kSettingsDirty;
}

void NavMeshObstacle::SetCarving(bool carve)
{
    if (carve == m_Carve)
        return;
    m_Carve = carve;
    m_DirtyFlags |= kSettingsDirty;
}

void NavMeshObstacle::SetCarveOnlyStationary(bool value)
{
    if (value == m_CarveOnlyStationary)
        return;
    m_CarveOnlyStationary = value;
    m_DirtyFlags |= kSettingsDirty;
}

void NavMeshObstacle::SetMoveThreshold(float threshold)
{
    m_MoveThreshold = threshold;
}

void NavMeshObstacle::SetTimeToStationary(float seconds)
{
    m_TimeToStationary = seconds;
}

Vector3f NavMeshObstacle::WorldExtentsFor(const Vector3f& scale) const
{
    const Vector3f a(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    if (m_Shape == kObstacleShapeBox)
        return Vector3f(a.x * m_Extents.x, a.y * m_Extents.y, a.z * m_Extents.z);
    const float r = m_Extents.x * std::max(a.x, a.z);
    return Vector3f(r, a.y * m_Extents.y, r);
}

Vector3f NavMeshObstacle::GetWorldExtents() const
{
    return WorldExtentsFor(GetGameObject().QueryComponentTransform()->GetWorldScaleLossy());
}

Vector3f NavMeshObstacle::GetWorldCenter() const
{
    return GetGameObject().QueryComponentTransform()->TransformPoint(m_Center);
}

void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& centre, Vector3f& x, Vector3f& y, Vector3f& z) const
{
    const Transform& transform = *GetGameObject().QueryComponentTransform();
    centre = transform.TransformPoint(m_Center);
    Matrix3x3f rotation;
    QuaternionToMatrix(transform.GetRotation(), rotation);
    x = rotation.GetColumn(0);
    y = rotation.GetColumn(1);
    z = rotation.GetColumn(2);
}

void NavMeshObstacle::GetCarveData(NavMeshCarveData& data) const
{
    data.shape = m_Shape;
    GetWorldCenterAndAxes(data.position, data.xAxis, data.yAxis, data.zAxis);
    data.extents = GetWorldExtents();
    float w[3];
    if (m_Shape == kObstacleShapeBox)
        CalcBoxWorldExtents(w, data.extents.GetPtr(), data.xAxis.GetPtr(), data.yAxis.GetPtr(), data.zAxis.GetPtr());
    else
        CalcCapsuleWorldExtents(w, data.extents.GetPtr(), data.xAxis.GetPtr(), data.yAxis.GetPtr(), data.zAxis.GetPtr());
    const Vector3f half(w);
    data.bounds = MinMaxAABB(data.position - half, data.position + half);
}

void NavMeshObstacle::SnapshotTransform()
{
    const Transform& transform = *GetGameObject().QueryComponentTransform();
    m_SnapshotPosition = transform.GetPosition();
    m_SnapshotRotation = transform.GetRotation();
    m_SnapshotScale = transform.GetWorldScaleLossy();
    m_SnapshotSizeSqr = SqrMagnitude(WorldExtentsFor(m_SnapshotScale));
    m_DirtyFlags = 0;
}

bool NavMeshObstacle::HasMoved(float threshold) const
{
    if (m_DirtyFlags == 0)
        return false;
    if (m_DirtyFlags & kSettingsDirty)
        return true;
    const Transform& transform = *GetGameObject().QueryComponentTransform();
    const float limit = threshold * threshold;
    if ((m_DirtyFlags & kPositionDirty) && SqrMagnitude(transform.GetPosition() - m_SnapshotPosition) > limit)
        return true;
    if (m_DirtyFlags & kRotationDirty)
    {
        const float angle = AngularDistance(m_SnapshotRotation, transform.GetRotation());
        if (angle * angle * SqrMagnitude(m_SnapshotScale) * m_SnapshotSizeSqr > limit)
            return true;
    }
    if ((m_DirtyFlags & kScaleDirty) &&
        SqrMagnitude(transform.GetWorldScaleLossy() - m_SnapshotScale) * m_SnapshotSizeSqr > limit)
        return true;
    return false;
}

void NavMeshObstacle::UpdateState()
{
    TimeManager* time = GetTimeManagerPtr();
    UpdateState(time ? time->GetDeltaTime() : 0.0f);
}

void NavMeshObstacle::UpdateState(float deltaTime)
{
    if (m_DirtyFlags & kSettingsDirty)
    {
        ++m_Version;
        SnapshotTransform();
    }
    const float threshold = NotBelow(m_MoveThreshold, kMinimumSize);
    if (!m_CarveOnlyStationary)
    {
        if (HasMoved(threshold))
        {
            ++m_Version;
            SnapshotTransform();
        }
        m_Moving = 0;
        m_StationaryTime = 0;
        return;
    }
    if (m_Moving)
    {
        // While moving the snapshot follows every move beyond a tenth of the threshold.
        if (HasMoved(NotBelow(0.1f * m_MoveThreshold, kMinimumSize)))
        {
            m_StationaryTime = 0;
            SnapshotTransform();
            return;
        }
        m_StationaryTime += deltaTime;
        if (m_StationaryTime > m_TimeToStationary)
        {
            m_Moving = 0;
            ++m_Version;
        }
        return;
    }
    if (HasMoved(threshold))
    {
        m_Moving = 1;
        m_StationaryTime = 0;
        ++m_Version;
        SnapshotTransform();
    }
}

void NavMeshObstacle::FitExtents()
{
    if (m_Shape != kObstacleShapeBox && m_Shape != kObstacleShapeCapsule)
    {
        ErrorStringObject("Unknown NavMeshObstacle shape", this);
        return;
    }
    AABB bounds;
    if (GetGameObjectPtr() && CalculateLocalAABB(GetGameObject(), &bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        m_Center = Vector3f(Millimetres(c.x), Millimetres(c.y), Millimetres(c.z));
        if (m_Shape == kObstacleShapeBox)
            m_Extents = Vector3f(Millimetres(e.x), Millimetres(e.y), Millimetres(e.z));
        else
        {
            const float r = Millimetres(std::max(Millimetres(e.x), Millimetres(e.z)));
            m_Extents = Vector3f(r, Millimetres(Millimetres(e.y)), r);
        }
    }
    else
    {
        m_Center = Vector3f(0, 0, 0);
        m_Extents = m_Shape == kObstacleShapeBox ? s_DefaultBoxExtents : s_DefaultCylinderExtents;
    }
    m_DirtyFlags |= kSettingsDirty;
}

void RegisterClass_NavMeshObstacle()
{
    RegisterInitializeClassCallback(NavMeshObstacle::GetClassIDStatic(), NavMeshObstacle::RegisterClass,
                                    NavMeshObstacle::InitializeClass, nullptr, NavMeshObstacle::CleanupClass);
}
