#pragma once

// The procedural material and texture calls, which the core registrar ExportSubstanceUtility runs
// through its slot.
void RegisterSubstanceUtilityBindings();
// Hands them to the core registrar; called by the player before the managed runtime starts.
void InstallProceduralMaterialBindings();
