#pragma once

// The particle system module's binding unit: the registration function of its script calls, which
// the module's internal-call registration runs.
void ExportParticleSystemBindings();

// Holds the managed particle and collision-event records against the native ones (fields and
// sizes); logs each difference. Run whenever the engine assembly loads.
bool CheckParticleRecordLayouts();

// The legacy particles' script calls, and their managed particle and emission records held against
// the native ones.
void ExportParticlesLegacyBindings();
bool CheckLegacyParticleRecordLayouts();

// Hands the registrar to the particle system module and installs the module's classes. Called by
// the player before the managed runtime starts.
void InstallParticleSystemModuleBindings();
