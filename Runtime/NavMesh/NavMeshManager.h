#pragma once

class NavMeshData;

// What the navigation asset needs of the navigation manager, which the navigation module creates
// and installs; null while there is none, and nothing is loaded into a mesh then.
class NavMeshManager
{
  public:
    virtual ~NavMeshManager() {}
    // Unloads every navigation surface loaded from data.
    virtual void PurgeData(NavMeshData* data) = 0;
};

NavMeshManager* GetNavMeshManager();
void SetNavMeshManager(NavMeshManager* manager);
