#include "Runtime/NavMesh/NavMeshManager.h"

namespace
{
NavMeshManager* s_NavMeshManager = nullptr;
}

NavMeshManager* GetNavMeshManager()
{
    return s_NavMeshManager;
}

void SetNavMeshManager(NavMeshManager* manager)
{
    s_NavMeshManager = manager;
}
