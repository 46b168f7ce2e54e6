#pragma once

#include "Runtime/NavMesh/Crowd/DetourCrowd.h"

namespace navtest
{
// An agent as the component's defaults make it: radius 0.5, height 2, speed 3.5, acceleration 8,
// avoidance on at preset 4, middle priority.
inline dtCrowdAgentParams AgentParams()
{
    dtCrowdAgentParams p = {};
    p.radius = 0.5f;
    p.height = 2;
    p.maxAcceleration = 8;
    p.maxSpeed = 3.5f;
    p.stoppingDistance = 0;
    p.areaMask = 0xffffffffu;
    p.priority = 49;
    p.updateFlags = DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 4;
    return p;
}
} // namespace navtest
