#pragma once

// Hands the navigation module's NavMesh registrar to the module (its ExportNavMeshBindings slot).
// Called by the player before the managed runtime starts.
void InstallNavMeshModuleBindings();

// Holds the managed NavMeshHit and OffMeshLinkData records against the native ones; logs each
// difference. Run whenever the engine assembly loads.
bool CheckNavMeshRecordLayouts();
