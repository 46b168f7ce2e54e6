#pragma once

// Navigation results the scripts read in place: a query's hit (36 bytes, no pointers) and a path
// (a corridor of polygons between two points on the mesh).

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

enum NavMeshPathStatus
{
    kPathComplete = 0,
    kPathPartial = 1,
    kPathInvalid = 2
};

struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    UInt32 mask;
    SInt32 hit;
};
static_assert(sizeof(NavMeshHit) == 36, "scripts read the hit in place");

void InvalidateNavMeshHit(NavMeshHit* hit);

class NavMeshPath
{
  public:
    NavMeshPath();

    // Capacity for n polygons, in steps of 32; the polygons held stay.
    void ReservePolygons(int n);

    int GetTimeStamp() const { return m_TimeStamp; }
    void SetTimeStamp(int stamp) { m_TimeStamp = stamp; }
    NavMeshPathStatus GetStatus() const { return m_Status; }
    void SetStatus(NavMeshPathStatus status) { m_Status = status; }
    int GetPolygonCount() const { return (int)m_Polygons.size(); }
    void SetPolygonCount(int n) { m_Polygons.resize_uninitialized((size_t)n); }
    unsigned long long* GetPolygonPath() { return m_Polygons.data(); }
    const unsigned long long* GetPolygonPath() const { return m_Polygons.data(); }
    int GetPolygonCapacity() const { return (int)m_Polygons.capacity(); }
    const Vector3f& GetSourcePosition() const { return m_Source; }
    void SetSourcePosition(const Vector3f& p) { m_Source = p; }
    const Vector3f& GetTargetPosition() const { return m_Target; }
    void SetTargetPosition(const Vector3f& p) { m_Target = p; }

  private:
    int m_TimeStamp;
    NavMeshPathStatus m_Status;
    dynamic_array<unsigned long long> m_Polygons;
    Vector3f m_Source;
    Vector3f m_Target;
};
