#pragma once

// Hands the navigation module's NavMesh registrar to the module (its ExportNavMeshBindings slot).
// Called by the player before the managed runtime starts.
void InstallNavMeshModuleBindings();
