#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

// An obstacle's shape as carving takes it: copied by value into the carving jobs, which never
// touch the obstacle. Axes are the columns of the world rotation; bounds enclose the shape.
struct NavMeshCarveData
{
    int shape; // NavMeshObstacleShape
    Vector3f position;
    Vector3f extents;
    Vector3f xAxis;
    Vector3f yAxis;
    Vector3f zAxis;
    MinMaxAABB bounds;
};
