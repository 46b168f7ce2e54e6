#pragma once

// The realtime GI runtime, as far as the light probes need it: at scene load it gives the scene's
// probe asset one realtime order-1 probe per probe and attaches them; it solves nothing yet, so
// they stay zero. Main thread only.

#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Utilities/dynamic_array.h"

class LightProbes;

class EnlightenRuntimeManager
{
  public:
    EnlightenRuntimeManager();
    // Detaches the realtime probes from the asset that holds them.
    ~EnlightenRuntimeManager();

    // The scene's probe asset gets its pending probe-set table rebuilt and the realtime probes
    // (one per probe) attached.
    void LoadRuntimeData();
    // Attaches the realtime probes again to the scene's asset.
    void SetRenderingLightProbesCoefficients();
    void SceneLoadedRuntime() { LoadRuntimeData(); }
    // Forgets the scene: detaches and empties the realtime probes.
    void Clear();

    const dynamic_array<SphericalHarmonicsL1>& GetProbeCoefficients() const { return m_ProbeCoefficients; }

    static bool IsAvailable() { return s_Instance != nullptr; }
    static EnlightenRuntimeManager& Get() { return *s_Instance; }
    // Creates the runtime and puts the GI scene drive in place; the clean-up undoes both.
    static void InitializeClass();
    static void CleanupClass();

  private:
    void Detach();

    dynamic_array<SphericalHarmonicsL1> m_ProbeCoefficients;
    int m_AttachedProbesID; // instance ID of the asset holding the array; 0: none

    static EnlightenRuntimeManager* s_Instance;
};

// Puts the registrations of the light-probe asset, the legacy light-probe asset, the light probe
// group, the lightmap settings and the reflection probe in the class table, installs the probe
// manager for the render settings, fills the scene loads' lightmap hooks, and has the runtime start with the classes (their class
// initialisation) so that scene loads reach it.
void InstallGIClasses();
