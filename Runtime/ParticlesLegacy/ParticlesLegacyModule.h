#pragma once

// Fills the module manager's legacy-particles slot (the player and the tools call it before the
// manager loads).
void InstallParticlesLegacyModule();
// The bindings' unit sits above this library and hands its registrar over.
void SetParticlesLegacyBindingsRegistrar(void (*registrar)());
